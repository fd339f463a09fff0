// The window's memory and its pixel limit, each checked in a child process of its own: the limit
// is read from the environment once, when the window first opens a file, and a child's peak
// memory is not swollen by what the tests before it left behind.
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "AppTestSupport.h"
#include "support/CraftedFiles.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::test {
namespace {

// The tests the child processes run; they skip themselves in the test program's own run.
class InChildWindow : public MainWindowTest {
 protected:
  void SetUp() override {
    if (!InChildProcess()) GTEST_SKIP() << "run alone in a child process by WindowInChildProcess";
    MainWindowTest::SetUp();
  }
};

// A GIF whose data do justify a large picture opens within its own index pixels: the view shows
// the 8-bit bitmap the file was decoded into, without a 24-bit copy.
TEST_F(InChildWindow, ALargeGifOpensWithinItsIndexPixels) {
  const long dialog = DialogOpenKilobytes();
  const std::string gif = TempPath("uni.gif");
  WriteFile(gif, UniformGif(6000, 4000));
  const long growth = PeakGrowthKilobytes([&] { OpenThroughDialog(gif); });
  EXPECT_EQ(form_->EditLargeur, "6000");
  const long pixels = 6000 * 4000 / 1024;
  EXPECT_LT(growth - dialog, pixels * 130 / 100) << "kilobytes";
}

// The save dialog previews the opened GIF from the index pixels it decodes again: the picture is
// reduced to the pane straight from them, without a 32-bit copy of the whole picture.
TEST_F(InChildWindow, TheSaveDialogPreviewsALargeGifWithinItsIndexPixels) {
  const std::string gif = TempPath("uni.gif");
  WriteFile(gif, UniformGif(6000, 4000));
  OpenThroughDialog(gif);
  ASSERT_EQ(form_->EditLargeur, "6000");
  const auto saveDialog = [&] {
    bool previewed = false;
    TWhenModal dialog(
        [&](QWidget* shown) {
          for (auto* label : shown->findChildren<QLabel*>()) previewed = previewed || !label->pixmap().isNull();
          static_cast<QDialog*>(shown)->reject();
        },
        &QFileDialog::staticMetaObject);
    Press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return dialog.Answered(); }));
    EXPECT_TRUE(previewed);
  };
  saveDialog();  // the dialog's own first-time costs
  const long growth = PeakGrowthKilobytes(saveDialog);
  const long pixels = 6000 * 4000 / 1024;
  EXPECT_LT(growth, pixels * 130 / 100) << "kilobytes";
}

// An icon whose entry is a PNG picture of 1024 x 1024 pixels with alpha, as large as an entry may
// be, opens within its own colours and opacities and the 24-bit picture the view shows, the icon
// drawn onto white: neither the PNG image nor the drawing holds a copy of it beside them.
TEST_F(InChildWindow, AnIconOfTheLargestPngEntryOpensWithinItsPixels) {
  const long dialog = DialogOpenKilobytes();
  const std::string png = TempPath("grand.png");
  ASSERT_EQ(test::Run("/usr/bin/convert -size 1024x1024 radial-gradient:'rgba(255,40,0,1)-rgba(0,0,255,0)' 'png32:" +
                      png + "'"),
            0);
  const std::vector<uint8_t> entry = ReadFile(png);
  // One entry listed as 256 x 256 (0 x 0), 32 bits a pixel, the PNG data right after the directory.
  std::vector<uint8_t> icon = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
  PutLittleEndian(icon, entry.size(), 4);
  PutLittleEndian(icon, 22, 4);
  icon.insert(icon.end(), entry.begin(), entry.end());
  const std::string file = TempPath("grand.ico");
  WriteFile(file, icon);
  const long growth = PeakGrowthKilobytes([&] { OpenThroughDialog(file); });
  EXPECT_EQ(form_->EditLargeur, "1024");
  // One more copy of the colours would take the growth past 1.4 times these pixels.
  const long pixels = 1024 * 1024 * (4 + 3) / 1024;
  EXPECT_LT(growth - dialog, pixels * 130 / 100) << "kilobytes";
}

// KOLBRIX_MAX_PIXELS=64K: a picture whose pixels take more is refused with the message naming
// its size, the limit and how to change it; one under it opens.
TEST_F(InChildWindow, OpensOnlyPicturesWithinKolbrixMaxPixels) {
  const std::string over = MakePicture("au-dessus.bmp", "-size 200x200 xc:navy -type TrueColor bmp3:");
  const std::string under = MakePicture("au-dessous.bmp", "-size 100x100 xc:navy -type TrueColor bmp3:");
  QString text;
  TWhenModal report(
      [&](QWidget* dialog) {
        text = static_cast<QMessageBox*>(dialog)->text();
        ClickButton(dialog, "OK");
      },
      &QMessageBox::staticMetaObject);
  OpenThroughDialog(over);
  ASSERT_TRUE(WaitFor([&] { return report.Answered(); }));
  EXPECT_EQ(text.toStdString(),
            "Image trop grande : 200 x 200 pixels demandent 120000 octets, la limite est de 65536 octets "
            "(kolbrix-convert --max-pixels N, ou la variable KOLBRIX_MAX_PIXELS=N pour la fenêtre, la changent)");
  EXPECT_EQ(form_->ImageCible->Picture().Graphic(), nullptr);
  OpenThroughDialog(under);
  EXPECT_EQ(form_->EditLargeur, "100");
  EXPECT_EQ(form_->FileEdit, under);
}

void ExpectPassesInChild(const std::string& test, const std::vector<std::string>& environment = {}) {
  const TChildRun run = RunTestInChild("InChildWindow." + test, environment);
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find("[  PASSED  ] 1 test."), std::string::npos) << run.Output;
}

TEST(WindowInChildProcess, ALargeGifOpensWithinItsIndexPixels) {
  ExpectPassesInChild("ALargeGifOpensWithinItsIndexPixels");
}

TEST(WindowInChildProcess, TheSaveDialogPreviewsALargeGifWithinItsIndexPixels) {
  ExpectPassesInChild("TheSaveDialogPreviewsALargeGifWithinItsIndexPixels");
}

TEST(WindowInChildProcess, AnIconOfTheLargestPngEntryOpensWithinItsPixels) {
  ExpectPassesInChild("AnIconOfTheLargestPngEntryOpensWithinItsPixels");
}

TEST(WindowInChildProcess, OpensOnlyPicturesWithinKolbrixMaxPixels) {
  ExpectPassesInChild("OpensOnlyPicturesWithinKolbrixMaxPixels", {"KOLBRIX_MAX_PIXELS=64K"});
}

}  // namespace
}  // namespace kolbrix::test
