/*
 * Checks the PCX files written from TPCXImage, from the encoding of a single line up to files made
 * by the converter program. FillPicture supplies pixels that exercise the run rules, Assign hands
 * them to the image, and SaveBytes or SaveToFile gives the bytes to inspect. Written files are
 * decoded by ImageMagick or PIL, so an error shared by this program's reader and writer cannot
 * hide. Further tests cover the image as a container: assigning, header checks on reading, and the
 * clipboard.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Palettes.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "formats/pcx/PcxImage.h"
#include "formats/targa/TargaCodec.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using test::TRgbImage;

std::vector<uint8_t> SaveBytes(const TPCXImage& pcx) {
  TMemoryStream stream;
  pcx.SaveToStream(stream);
  return stream.Bytes();
}

// A picture with runs longer than 63, single bytes above 192 and noise, loaded through Targa.
void FillPicture(TBitmap& bitmap, int width, int height) {
  // The loop below writes three bytes per pixel, so it depends on this format whatever the bitmap
  // held before.
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // Stripes of 70 pixels alternate with noise and change places on each row: in row 0 the
      // pixels 0 to 69 are a run, in row 1 the pixels 70 to 139. A picture narrower than 70
      // therefore has whole rows of one kind. The casts keep the low eight bits of the larger
      // values.
      const bool run = (x / 70 + y) % 2 == 0;
      row[3 * x] = run ? 200 : static_cast<uint8_t>(x * 7 + y);
      row[3 * x + 1] = run ? 192 : static_cast<uint8_t>(x * 13);
      row[3 * x + 2] = run ? static_cast<uint8_t>(y) : static_cast<uint8_t>(255 - x);
    }
  }
}

// A run is written as 0xC0 plus its length, at most 63, and then the value. A lone byte below 192
// is written as it is, while one from 192 up would read as a count and so gets the prefix 0xC1.
// Hence 64 fives become a run of 63 and a plain 5, and 127 bytes of 200 become 63 + 63 + 1.
TEST(PcxWriter, LinesAreEncodedByTheRunRules) {
  auto repeated = [](int count, uint8_t value, std::vector<uint8_t> tail = {}) {
    std::vector<uint8_t> line(count, value);
    line.reserve(line.size() + tail.size());
    line.insert(line.end(), tail.begin(), tail.end());
    return line;
  };
  const struct {
    const char* Name;
    std::vector<uint8_t> Line;
    std::vector<uint8_t> Encoded;
  } cases[] = {
      {"64 equal bytes below 192", repeated(64, 5), {0xFF, 5, 5}},
      {"63 equal bytes then another", repeated(63, 5, {6}), {0xFF, 5, 6}},
      {"192 at the end of the line", {1, 192}, {1, 0xC1, 0xC0}},
      {"two 192s", {192, 192}, {0xC2, 0xC0}},
      {"127 equal bytes", repeated(127, 200), {0xFF, 200, 0xFF, 200, 0xC1, 200}},
      {"different bytes", {0, 191, 255}, {0, 191, 0xC1, 255}},
  };
  for (const auto& c : cases) {
    // The worst line has no repeats and only values from 192 up, which takes two bytes for each
    // one. EncodePCXLine returns the end of what it wrote, from which the real length follows.
    std::vector<uint8_t> encoded(2 * c.Line.size());
    encoded.resize(EncodePCXLine(c.Line.data(), c.Line.size(), encoded.data()) - encoded.data());
    EXPECT_EQ(encoded, c.Encoded) << c.Name;
  }
}

// The grey level 192 needs a count byte, and both pixels have it in all three planes, so each
// plane line becomes the pair C2 C0.
TEST(PcxWriter, TwoGreyPixelsGiveTheHeaderAndThreeEncodedPlanes) {
  TBitmap bitmap(2, 1, pf24bit);
  bitmap.Fill(RGB(192, 192, 192));
  TPCXImage pcx;
  pcx.Assign(bitmap);
  const std::vector<uint8_t> bytes = SaveBytes(pcx);
  ASSERT_EQ(bytes.size(), 128u + 6);
  std::vector<uint8_t> header(128);
  header[0] = 10;
  header[1] = 5;
  header[2] = 1;
  header[3] = 8;
  header[8] = 1;  // x max
  header[12] = 72;
  header[14] = 72;
  header[65] = 3;
  header[66] = 2;  // bytes per plane line
  header[68] = 1;
  // Comparing the whole header also proves that the bytes not set above are zero.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 128), header);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 128, bytes.end()),
            (std::vector<uint8_t>{0xC2, 0xC0, 0xC2, 0xC0, 0xC2, 0xC0}));
}

TEST(PcxWriter, FilesReadBackByImageMagickAndPilToTheSamePixels) {
  const struct {
    const char* Name;
    int Width;
    TPixelFormat Format;
    bool ImageMagick;  // ImageMagick shows 1-bit files with their colours swapped
  } cases[] = {
      {"true colour, odd width", 37, pf24bit, true},
      {"wider than 4096", 4100, pf24bit, true},
      {"32-bit source", 37, pf32bit, true},
      {"256 colours", 37, pf8bit, true},
      {"1 bit", 37, pf1bit, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap bitmap;
    FillPicture(bitmap, c.Width, 5);
    // The conversion comes after the filling, and the expected pixels are taken from the converted
    // bitmap. Colours lost on the way to 8 bits or 1 bit are thus not charged to the writer.
    bitmap.SetPixelFormat(c.Format);
    TPCXImage pcx;
    pcx.Assign(bitmap);
    const std::string file = test::TempPath("written.pcx");
    pcx.SaveToFile(file);
    const std::vector<uint8_t> bytes = test::ReadFile(file);
    ASSERT_GT(bytes.size(), 128u);
    EXPECT_EQ(bytes[65], c.Format == pf1bit || c.Format == pf8bit ? 1 : 3);
    EXPECT_EQ(bytes[3], c.Format == pf1bit ? 1 : 8);
    // The line length is stored low byte first: 4100 is 4 and 16, as 16 * 256 + 4. A 1-bit line of
    // 37 pixels needs (37 + 7) / 8 = 5 bytes.
    EXPECT_EQ(bytes[66] | bytes[67] << 8, c.Format == pf1bit ? (c.Width + 7) / 8 : c.Width);
    if (c.Format == pf1bit || c.Format == pf8bit) {
      // The palette marker stands 769 bytes before the end, ahead of 256 colours of 3 bytes. The
      // 1-bit files carry this block as well.
      EXPECT_EQ(bytes[bytes.size() - 769], 12);
    }
    const TRgbImage expected = test::ToRgb(bitmap);
    if (c.ImageMagick) {
      EXPECT_EQ(test::FirstDifference(expected, test::DecodeWithImageMagick(file)), "");
    }
    EXPECT_EQ(test::FirstDifference(expected, test::DecodeWithPil(file)), "");
  }
}

// An 8-bit bitmap assigned directly is written in one plane. The same depth arriving inside a
// TPicture comes out in three, and the pixels must survive that.
TEST(PcxWriter, PictureGraphicIsDrawnAndWrittenInThreePlanes) {
  TTargaGraphic targa;
  FillPicture(targa, 9, 4);
  targa.SetPixelFormat(pf8bit);
  TPicture picture;
  picture.SetGraphic(&targa);
  TPCXImage pcx;
  pcx.Assign(picture);
  const std::vector<uint8_t> bytes = SaveBytes(pcx);
  EXPECT_EQ(bytes[65], 3);
  TMemoryStream stream(bytes);
  TPCXImage again;
  again.LoadFromStream(stream);
  EXPECT_EQ(test::ToRgb(again.Bitmap()), test::ToRgb(targa));
}

TEST(PcxWriter, EmptyBitmapIsRefusedAndNoFileIsMade) {
  const TPCXImage pcx;
  const std::string file = test::TempPath("empty.pcx");
  // The refusal has to come before the file is created, or an empty file would be left behind.
  EXPECT_EQ(test::ErrorOf([&] { pcx.SaveToFile(file); }), "The bitmap is empty");
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(PcxWriter, AssignsOnlyToBitmapsAndPictures) {
  TPCXImage pcx;
  pcx.Assign(TBitmap(3, 2, pf24bit));
  TBitmap bitmap;
  bitmap.Assign(pcx);
  EXPECT_EQ(bitmap.Width(), 3);
  TPicture picture;
  pcx.AssignTo(picture);
  EXPECT_EQ(picture.Width(), 3);
  TPCXImage other;
  // A TPCXImage is not accepted as a target, even though it is the same class as the source.
  EXPECT_EQ(test::ErrorOf([&] { pcx.AssignTo(other); }), "Can only AssignTo a TBitmap");
}

TEST(PcxWriter, ReadingChecksTheHeader) {
  TBitmap bitmap(3, 2, pf24bit);
  TPCXImage source;
  source.Assign(bitmap);
  const std::vector<uint8_t> good = SaveBytes(source);
  auto patched = [&](size_t at, std::vector<uint8_t> values) {
    std::vector<uint8_t> bytes = good;
    std::copy(values.begin(), values.end(), bytes.begin() + at);
    return bytes;
  };
  // The source is 3 x 2, so its inclusive edges are 2 and 1. A left edge of 3 and a top edge of 2
  // each lie just beyond them. A right edge of 0x1000 means 4097 pixels, which reading refuses,
  // although a picture 4100 wide can be written.
  const struct {
    std::vector<uint8_t> Bytes;
    std::string Message;
  } cases[] = {
      {patched(0, {205}), "Illegal identification byte in PCX file header"},
      {patched(4, {3}), "Illegal width entry in PCX file header"},
      {patched(6, {2}), "Illegal height entry in PCX file header"},
      {patched(8, {0x00, 0x10}), "Width of PCX image is too large to handle"},
      {patched(65, {2}), "Unsupported PCX format"},
      {good, "no error"},
  };
  for (const auto& c : cases) {
    TPCXImage pcx;
    TMemoryStream stream(c.Bytes);
    EXPECT_EQ(test::ErrorOf([&] { pcx.LoadFromStream(stream); }), c.Message);
  }
}

TEST(PcxWriter, ClipboardCarriesThePcxData) {
  // Registration comes first, since the lookup below finds the class by the clipboard format
  // registered for it.
  RegisterFileFormats();
  const uint16_t pcxFormat = RegisterClipboardFormatName("PCX Image");
  EXPECT_EQ(TClipboardFormats::Instance().FindFormat(pcxFormat), &TPCXImage::ClassInfo());
  TPCXImage pcx;
  TBitmap bitmap;
  FillPicture(bitmap, 5, 3);
  pcx.Assign(bitmap);
  uint16_t format = 0;
  std::vector<uint8_t> data;
  TPalette palette;
  pcx.SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, pcxFormat);
  EXPECT_EQ(data, SaveBytes(pcx));

  TPCXImage pasted;
  pasted.LoadFromClipboardFormat(format, data, palette);
  EXPECT_EQ(test::ToRgb(pasted.Bitmap()), test::ToRgb(bitmap));
  // A format number other than the PCX one is refused even when the data are good. Below, an image
  // that holds no picture has nothing to put on the clipboard.
  EXPECT_EQ(test::ErrorOf([&] { pasted.LoadFromClipboardFormat(pcxFormat + 1, data, palette); }),
            "Loading from clipboard failed");
  EXPECT_EQ(test::ErrorOf([&] { TPCXImage().SaveToClipboardFormat(format, data, palette); }),
            "Saving to clipboard failed");
}

TEST(PcxWriter, ConverterWritesPcxThatOpensWithTheReader) {
  const std::string source = test::TempPath("convert-source.tga");
  ASSERT_EQ(test::Run("/usr/bin/convert -size 21x7 -seed 2 plasma:fractal -compress RLE " + source), 0);
  const std::string target = test::TempPath("converted.pcx");
  ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " " + source + " " + target), 0);
  EXPECT_EQ(test::Output(std::string(KOLBRIX_CONVERT) + " --info " + target),
            target + ": PCX 21x7, 24 bits per pixel\n");
  // Source and result are decoded by outside tools. The source is turned upright because Targa
  // rows may be stored from the bottom.
  EXPECT_EQ(test::FirstDifference(test::DecodeWithImageMagick(source, "-auto-orient"), test::DecodeWithPil(target)),
            "");
}

}  // namespace
}  // namespace kolbrix::formats
