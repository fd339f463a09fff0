/*
 * Checks that a picture given to a report's image item reaches the page in the expected place. The
 * parameterised tests hand the report a painted bitmap in SetUp, then draw the page into a PDF in
 * one test and onto an image of the paper in the other, and measure both against the same expected
 * box. Two further tests build their own report: one takes the embedded picture back out of the
 * PDF, the other prints with no picture set.
 */
#include "print/QuickReportImage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPrinter>

#include "support/PrintedPage.h"
#include "support/TestSupport.h"

namespace kolbrix::print {
namespace {

using test::TRgbImage;

struct TPictureCase {
  const char* Name;
  int Width, Height;
};
// Googletest finds this by argument-dependent lookup, so a failure shows the case's name instead
// of the raw bytes of the struct.
void PrintTo(const TPictureCase& c, std::ostream* out) { *out << c.Name; }

// The page printed into a PDF file of that name; returns its path.
std::string PrintToPdf(const TQuickReportImage& report, const std::string& name) {
  const std::string pdf = test::TempPath(name);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  report.PreparePrinter(printer);
  report.DrawPage(printer);
  return pdf;
}

class PrintPageTest : public testing::TestWithParam<TPictureCase> {
 protected:
  void SetUp() override {
    // Both locals end with SetUp while report_ is drawn later in the test body, so the item must
    // not depend on them staying alive.
    formats::TPicture picture;
    formats::TBitmap bitmap(GetParam().Width, GetParam().Height);
    test::PaintQuarters(bitmap);
    picture.SetGraphic(&bitmap);
    report_.QRImage1.SetPicture(picture);
  }

  TQuickReportImage report_;
};

TEST_P(PrintPageTest, PdfPageCarriesThePictureInItsPlace) {
  const std::string pdf = PrintToPdf(report_, std::string(GetParam().Name) + ".pdf");
  const test::TPaperBox place = test::ExpectedPlace(GetParam().Width, GetParam().Height);
  test::ExpectPictureAt(test::RasterisedPage(pdf), place.Left, place.Top, place.Width, place.Height);
}

// The same function draws the same page onto an image of the paper.
TEST_P(PrintPageTest, ImagePageMatchesThePdfPage) {
  QImage page(test::kA4Width, test::kA4Height, QImage::Format_RGB32);
  // QImage wants dots per metre: an inch is 0.0254 m, and adding 0.5 makes the cast round. At 100
  // dpi, 3937.008 becomes 3937.
  page.setDotsPerMeterX(static_cast<int>(test::kPageDpi / 0.0254 + 0.5));
  page.setDotsPerMeterY(static_cast<int>(test::kPageDpi / 0.0254 + 0.5));
  // A new QImage holds uninitialised pixels, which would count as ink around the picture.
  page.fill(Qt::white);
  report_.DrawPage(page);
  const std::string ppm = test::TempPath(std::string(GetParam().Name) + ".ppm");
  ASSERT_TRUE(page.save(QString::fromStdString(ppm), "PPM"));
  const test::TPaperBox place = test::ExpectedPlace(GetParam().Width, GetParam().Height);
  test::ExpectPictureAt(test::ReadPnm(ppm), place.Left, place.Top, place.Width, place.Height);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PrintPageTest,
                         testing::Values(TPictureCase{"Small", 320, 480},   // its own size, centred
                                         TPictureCase{"Wide", 2000, 1000},  // fitted to the width
                                         TPictureCase{"Tall", 1000, 3000},  // fitted to the height
                                         TPictureCase{"JustTooWide", 700, 900}),
                         [](const testing::TestParamInfo<TPictureCase>& info) { return std::string(info.param.Name); });

// The picture goes into the PDF file as it is, not recompressed: a screenshot's text and colour
// edges come back from the file exactly.
TEST(PrintPageTest, PdfFileHoldsThePictureLossless) {
  const std::string source = test::TempPath("bruit.ppm");
  // Random noise leaves a lossy encoder nothing smooth to hide in.
  ASSERT_EQ(test::Run("/usr/bin/convert -size 97x61 xc: +noise Random -depth 8 '" + source + "'"), 0);
  const TRgbImage pixels = test::ReadPnm(source);
  formats::TBitmap bitmap(pixels.Width, pixels.Height);
  for (int y = 0; y < pixels.Height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    // The bitmap keeps its channels as blue, green, red and the PNM as red, green, blue, hence 2 -
    // c: byte 0 of a pixel takes sample 2, the blue one.
    for (int x = 0; x < pixels.Width; ++x)
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = pixels.Rgb[(y * pixels.Width + x) * 3 + 2 - c];
  }
  formats::TPicture picture;
  picture.SetGraphic(&bitmap);
  TQuickReportImage report;
  report.QRImage1.SetPicture(picture);
  const std::string pdf = PrintToPdf(report, "sans-perte.pdf");
  const std::string extracted = test::TempPath("extrait");
  ASSERT_EQ(test::Run("pdfimages -png '" + pdf + "' '" + extracted + "'"), 0);
  // pdfimages numbers its output from 000, so this is the first picture in the PDF.
  const TRgbImage embedded = test::DecodeWithImageMagick(extracted + "-000.png");
  EXPECT_EQ(test::FirstDifference(pixels, embedded), "");
}

TEST(PrintPageTest, EmptyItemPrintsABlankPage) {
  TQuickReportImage report;
  const std::string pdf = PrintToPdf(report, "empty.pdf");
  const TRgbImage page = test::RasterisedPage(pdf);
  EXPECT_EQ(page.Width, test::kA4Width);
  EXPECT_EQ(test::InkBox(page).Right, 0);
}

}  // namespace
}  // namespace kolbrix::print
