/*
 * Opens picture files through the main window's own dialog and checks what the user then has: the
 * working picture, the kept original, the path in FileEdit, the size fields, the status line and
 * the pixels drawn in the view. Expected pixels come from ImageMagick, or from djpeg for a JPEG
 * cut short, so the program's decoders are compared with independent ones. The later tests change
 * that state with New, Cut, Undo or a cancelled dialog. TWhenModal handlers must exist before the
 * command that opens a dialog, because the command does not return until the dialog is closed.
 */
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "AppTestSupport.h"
#include "formats/core/Bitmap.h"
#include "support/CraftedFiles.h"
#include "widgets/ImageColorizer.h"
#include "widgets/StatusBar.h"

namespace kolbrix::test {
namespace {

class DocumentTest : public MainWindowTest {};

// Where the main view shows a picture that fits inside it: centred at natural size.
QRect CentredInView(int width, int height) { return QRect((972 - width) / 2, (625 - height) / 2, width, height); }

TEST_F(DocumentTest, OpenShowsTheFileWithThePathStatus) {
  struct TCase {
    const char* Name;
    const char* Magick;
    int Tolerance;  // JPEG decoders may round their transforms differently
  };
  // Fixed seeds make the plasma pictures the same in each run. The lossless formats must match
  // exactly. The odd 33 x 17 size leaves odd margins on one axis, which checks the rounding in
  // CentredInView.
  const TCase cases[] = {
      {"plage.bmp", "-size 64x48 gradient:red-blue -type TrueColor bmp3:", 0},
      {"photo.tif", "-seed 3 -size 40x30 plasma:fractal -depth 8 -compress lzw", 0},
      {"photo.tga", "-seed 4 -size 33x17 plasma:fractal -depth 8", 0},
      {"photo.jpg", "-seed 8 -size 48x32 plasma:fractal -quality 92", 2},
  };
  for (const TCase& c : cases) {
    const std::string path = MakePicture(c.Name, c.Magick);
    OpenThroughDialog(path);
    // The expected size is taken from this decode too, so the checks on the fields and the status
    // line do not depend on the sizes in the table. The option turns the picture as its
    // orientation tag asks.
    const TRgbImage expected = DecodeWithImageMagick(path, "-auto-orient");
    EXPECT_EQ(form_->FileEdit, path);
    EXPECT_EQ(form_->EditLargeur, std::to_string(expected.Width));
    EXPECT_EQ(form_->EditHauteur, std::to_string(expected.Height) + " pixels");
    EXPECT_EQ(form_->StatusText(),
              path + " | " + std::to_string(expected.Width) + " x " + std::to_string(expected.Height) + " pixels");
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form_->EStatusBar1));
    // The cast gives null both for an empty picture and for a graphic of another class, so the
    // assertion must stop the test before PixelFormat is read.
    const auto* working = dynamic_cast<const formats::TBitmap*>(form_->ImageCible->Picture().Graphic());
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(working->PixelFormat(), formats::pf24bit) << "derived as a 24-bit bitmap";
    EXPECT_LE(MaxChannelDifference(expected, WorkingPixels()), c.Tolerance) << c.Name;
    // The view shows it, centred at its natural size.
    const QImage shown = form_->ImageCible->grab().toImage();
    // An empty string from FirstDifference means the two pictures are equal. Comparing the grab
    // with the working pixels separates a drawing error from the decoding error tested above.
    EXPECT_EQ(FirstDifference(WorkingPixels(), Crop(shown, CentredInView(expected.Width, expected.Height))), "")
        << c.Name;
  }
}

TEST_F(DocumentTest, OpenOfAnUnknownExtensionShowsNothingAndKeepsTheStatus) {
  // A picture is opened first so that there is something to lose: the empty graphics below then
  // show that the second open cleared them, while the status line still describes avant.bmp.
  OpenThroughDialog(MakePicture("avant.bmp", "-size 8x8 xc:green bmp3:"));
  const std::string status = form_->StatusText();
  const std::string psp = TempPath("scan.psp");
  WriteFile(psp, {'P', 'a', 'i', 'n', 't'});
  // The handler closes a message box if one does appear, so a failure shows up in Answered()
  // instead of blocking the test in a modal dialog.
  TWhenModal noMessage([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); },
                       &QMessageBox::staticMetaObject);
  OpenThroughDialog(psp);
  // Gives a box that is shown late the time to appear before its absence is checked.
  QTest::qWait(50);
  EXPECT_FALSE(noMessage.Answered());
  EXPECT_EQ(form_->ImageCible->Picture().Graphic(), nullptr);
  EXPECT_EQ(form_->ImageCible->PictureOriginal().Graphic(), nullptr);
  EXPECT_EQ(form_->FileEdit, "");
  EXPECT_EQ(form_->StatusText(), status);
}

TEST_F(DocumentTest, AnOpenErrorIsReportedAndTheProgramCarriesOn) {
  OpenThroughDialog(MakePicture("bon.bmp", "-size 8x8 xc:green bmp3:"));
  const std::string broken = TempPath("casse.tif");
  // A little-endian TIFF header whose first directory lies at offset 0x7FFFFFF0, in a file of 11
  // bytes. The signature is right, so the failure comes while reading the contents and not from an
  // unknown format.
  WriteFile(broken, {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0x7F, 1, 2, 3});
  QString caption, text;
  // The texts are copied inside the handler because the box can be gone once OK is clicked. The
  // checks on them wait until Answered() is true.
  TWhenModal report(
      [&](QWidget* dialog) {
        caption = dialog->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) text = box->text();
        ClickButton(dialog, "OK");
      },
      &QMessageBox::staticMetaObject);
  OpenThroughDialog(broken);
  EXPECT_TRUE(WaitFor([&] { return report.Answered(); }));
  EXPECT_EQ(caption, "KOLBRIX 1.1");
  EXPECT_FALSE(text.isEmpty());
  EXPECT_EQ(form_->FileEdit, "");
  EXPECT_EQ(form_->ImageCible->Picture().Graphic(), nullptr) << "the working picture was emptied first";
  // Unlike an unknown extension, which empties both pictures, a failed read leaves the original of
  // bon.bmp in place.
  EXPECT_NE(form_->ImageCible->PictureOriginal().Graphic(), nullptr) << "the original keeps what it held";
  EXPECT_TRUE(form_->isVisible());
}

// Small files that claim huge pictures are refused before the preview, the view or its master
// copy take memory for them.
TEST_F(DocumentTest, AHostileFileIsRefusedWithinAFewMegabytes) {
  // At three bytes a pixel, 18900 x 18900 would take 1,071,630,000 bytes, and 65535 x 32000 about
  // 6.3 billion, so a single full-size buffer would break the limit below many times over.
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {"hostile-rle4.bmp", CraftedRleBmp(65535, 32000, 4, {0, 1})},
      {"hostile-progressive.jpg", CraftedJpeg(18900, 18900, 0, true)},
      {"hostile-strips.tif", TiffOfOneSharedRow(18900, 18900)},
  };
  // The dialog takes memory of its own. This measure is subtracted from each case's growth, so the
  // limit of 8 * 1024 kilobytes applies to what the file itself causes.
  const long dialog = DialogOpenKilobytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = TempPath(c.Name);
    WriteFile(path, c.Bytes);
    TWhenModal report([](QWidget* dialog) { ClickButton(dialog, "OK"); }, &QMessageBox::staticMetaObject);
    const long growth = PeakGrowthKilobytes([&] {
      OpenThroughDialog(path);
      // Work that the open leaves to the event loop still falls inside the measured span.
      QTest::qWait(100);
    });
    EXPECT_LT(growth - dialog, 8 * 1024);
    EXPECT_EQ(form_->ImageCible->Picture().Graphic(), nullptr);
  }
}

// ImageMagick arguments blending four colours from the corners of a picture of this size.
std::string Corners(int width, int height) {
  // The last pixel is at size - 1, so Corners(300, 200) places blue at 299,0, yellow at 0,199 and
  // green at 299,199. The single quotes keep the list together as one shell argument.
  const std::string right = std::to_string(width - 1), bottom = std::to_string(height - 1);
  return "-sparse-color Bilinear '0,0 red " + right + ",0 blue 0," + bottom + " yellow " + right + "," + bottom +
         " green'";
}

// A GIF shows as the same picture does in 24 bits, its transparent pixels white: at its natural
// size, reduced by less than half and reduced by blocks.
TEST_F(DocumentTest, AGifShowsAsItsTrueColourPicture) {
  // The view's scale picks the path: 300 x 200 fits, 1500 x 1000 shrinks by min(972 / 1500, 625 /
  // 1000) = 0.625, and 2000 x 1300 by 625 / 1300, about 0.48, which is below one half.
  const struct {
    const char* Name;
    std::string Magick;
  } cases[] = {
      {"opaque.gif", "-size 300x200 xc: " + Corners(300, 200) + " -posterize 7"},
      {"transparent.gif", "-size 300x200 xc:none -fill red -draw 'circle 150 100 150 20'"},
      {"reduced-less.gif", "-size 1500x1000 xc: " + Corners(1500, 1000) + " -posterize 7"},
      {"reduced-blocks.gif", "-size 2000x1300 xc: " + Corners(2000, 1300) + " -posterize 7 -transparent red"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string gif = MakePicture(c.Name, c.Magick);
    const std::string bmp = TempPath(std::string(c.Name) + ".bmp");
    // Flattening on white gives the reference the colour that transparent pixels must show. The
    // test stops if convert fails, since there would be no reference to open.
    ASSERT_EQ(test::Run("/usr/bin/convert '" + gif + "' -background white -flatten -type TrueColor 'bmp3:" + bmp + "'"),
              0);
    OpenThroughDialog(bmp);
    // Both sides are grabs of the same view, so the reduction is part of the comparison: the GIF
    // has to be scaled with the same result as the 24-bit bitmap.
    const QImage trueColour = form_->ImageCible->grab().toImage();
    OpenThroughDialog(gif);
    EXPECT_EQ(FirstDifference(ToRgb(trueColour), ToRgb(form_->ImageCible->grab().toImage())), "");
  }
}

TEST_F(DocumentTest, NewAndCutThenUndoBringTheFileBack) {
  const std::string path = MakePicture("retour.bmp", "-size 30x20 gradient:yellow-navy -type TrueColor bmp3:");
  OpenThroughDialog(path);
  const TRgbImage opened = WorkingPixels();
  const std::string status = form_->StatusText();

  Press(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(form_->ImageCible->Picture().Graphic(), nullptr);
  EXPECT_EQ(form_->StatusText(), "");
  // The path survives New, and Undo depends on it: once a cancelled dialog has emptied FileEdit,
  // Undo empties the view instead.
  EXPECT_EQ(form_->FileEdit, path);
  EXPECT_NE(form_->ImageCible->PictureOriginal().Graphic(), nullptr) << "New keeps the original";

  Press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(WorkingPixels(), opened);
  EXPECT_EQ(form_->StatusText(), status);

  // Cut empties the original as well, so the second Undo finds neither picture left in the view to
  // restore from.
  Press(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(form_->ImageCible->Picture().Graphic(), nullptr);
  EXPECT_EQ(form_->ImageCible->PictureOriginal().Graphic(), nullptr);
  EXPECT_EQ(form_->StatusText(), "");
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form_->EStatusBar1));

  Press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(WorkingPixels(), opened);
  EXPECT_EQ(form_->StatusText(), status);
  EXPECT_EQ(form_->EditLargeur, "30");
}

// Opening derives a 24-bit bitmap from the JPEG, whereas Undo leaves the TJPEGImage itself as the
// working picture. The pixels are therefore compared through a grab of the view, at x = 461 and y
// = 292 for 50 x 40.
TEST_F(DocumentTest, UndoShowsTheFileInTheClassItsExtensionChooses) {
  const std::string path = MakePicture("retour.jpg", "-seed 9 -size 50x40 plasma:fractal -quality 90");
  OpenThroughDialog(path);
  const TRgbImage opened = WorkingPixels();
  Press(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_NE(form_->ImageCible->Picture().Graphic(), nullptr);
  EXPECT_EQ(form_->ImageCible->Picture().Graphic()->ClassName(), "TJPEGImage") << "not derived again";
  EXPECT_EQ(form_->StatusText(), path + " | 50 x 40 pixels");
  const QImage shown = form_->ImageCible->grab().toImage();
  EXPECT_EQ(FirstDifference(opened, Crop(shown, CentredInView(50, 40))), "");
}

TEST_F(DocumentTest, CancelledOpenForgetsTheFileSoUndoEmptiesTheView) {
  OpenThroughDialog(MakePicture("oubli.bmp", "-size 8x8 xc:red bmp3:"));
  {
    TWhenModal cancel([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    form_->MenuItem("Ouvriruneimage1")->trigger();
  }
  EXPECT_EQ(form_->FileEdit, "");
  EXPECT_NE(form_->ImageCible->Picture().Graphic(), nullptr) << "the image stays";
  form_->MenuItem("Annuler1")->trigger();
  EXPECT_EQ(form_->ImageCible->Picture().Graphic(), nullptr);
  EXPECT_EQ(form_->StatusText(), "");
}

// Starts from the defaults: centred and proportional, not stretched. Stretch and proportional
// exclude each other here: switching one on switches the other off, and switching stretch off
// brings proportional back.
TEST_F(DocumentTest, ViewSettingsToggleAndResetWithoutTouchingTheStatus) {
  OpenThroughDialog(MakePicture("vue.bmp", "-size 8x8 xc:red bmp3:"));
  const std::string status = form_->StatusText();
  widgets::TImageColorizer& view = *form_->ImageCible;
  form_->MenuItem("Centr1")->trigger();
  EXPECT_FALSE(view.Center());
  form_->MenuItem("Etir1")->trigger();
  EXPECT_TRUE(view.Stretch());
  EXPECT_FALSE(view.Proportional());
  form_->MenuItem("Etir1")->trigger();
  EXPECT_FALSE(view.Stretch());
  EXPECT_TRUE(view.Proportional());
  // Stretch is switched on again so that the next command has to turn it off, rather than finding
  // it already off.
  form_->MenuItem("Etir1")->trigger();
  form_->MenuItem("Proportionnel1")->trigger();
  EXPECT_TRUE(view.Proportional());
  EXPECT_FALSE(view.Stretch());
  form_->MenuItem("ransparent1")->trigger();
  form_->MenuItem("Niveauxdegris1")->trigger();
  form_->MenuItem("Ngatif1")->trigger();
  EXPECT_TRUE(view.Transparent());
  EXPECT_TRUE(view.PicGrayScale());
  EXPECT_TRUE(view.PicInvert());
  EXPECT_FALSE(form_->MenuItem("Ngatif1")->isCheckable());
  // By now the centring is off and the three effects are on, so the reset has something to change
  // in each of them.
  form_->MenuItem("Vrifier1")->trigger();
  EXPECT_TRUE(view.Center());
  EXPECT_TRUE(view.Proportional());
  EXPECT_FALSE(view.Stretch() || view.Transparent() || view.PicGrayScale() || view.PicInvert());
  EXPECT_EQ(form_->StatusText(), status);
}

TEST_F(DocumentTest, ScreenshotAfterOpeningShowsFrameViewAndStatusLine) {
  // Wider than the view: reduced proportionally to 972 x 486 and centred.
  const std::string path = MakePicture("large.bmp", "-size 1200x600 xc:blue -type TrueColor bmp3:");
  OpenThroughDialog(path);
  QTest::qWait(50);
  const QImage shot = form_->centralWidget()->grab().toImage();
  const QRgb background = form_->palette().color(QPalette::Window).rgb();
  // The view's top-left corner inside the central widget. The picture has the scale 972 / 1200 =
  // 0.81 and a top margin of (625 - 486) / 2 = 69, so it covers rows 69 to 554 of the view, and
  // the probes sit on both sides of those limits.
  const QPoint view(18, 48);
  EXPECT_EQ(shot.pixel(10, 300), qRgb(128, 128, 128)) << "left edge of the frame";
  EXPECT_EQ(shot.pixel(997, 300), qRgb(128, 128, 128)) << "right edge of the frame";
  EXPECT_EQ(shot.pixel(500, 40), qRgb(128, 128, 128)) << "top edge of the frame";
  EXPECT_EQ(shot.pixel(view + QPoint(486, 68)), background) << "above the picture";
  EXPECT_EQ(shot.pixel(view + QPoint(0, 69)), qRgb(0, 0, 255)) << "picture's top-left corner";
  EXPECT_EQ(shot.pixel(view + QPoint(971, 554)), qRgb(0, 0, 255)) << "picture's bottom-right corner";
  EXPECT_EQ(shot.pixel(view + QPoint(486, 555)), background) << "below the picture";
  // The status line's main text is drawn between the date and time sections.
  int inked = 0;
  // Counts the pixels that differ from the background inside the status bar, which covers rows 686
  // to 705. The low threshold proves that text is drawn without depending on the font's exact
  // shapes.
  for (int x = 110; x < 600; ++x)
    for (int y = 688; y < 704; ++y) inked += shot.pixel(x, y) != background;
  EXPECT_GT(inked, 50);
}

// A photograph cut short shows what it holds, and the status line says the data end early.
TEST_F(DocumentTest, AJpegCutShortOpensWithAWarningAfterTheSize) {
  const std::string whole = MakePicture("entier.jpg", "-seed 5 -size 64x48 plasma:fractal -quality 90");
  const std::vector<uint8_t> bytes = ReadFile(whole);
  const std::string path = TempPath("coupe.jpg");
  // Keeps the first two thirds of the bytes, so the header with the size is intact while the
  // picture data stop early.
  WriteFile(path, {bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * 2 / 3)});
  const std::string expected = path + " | 64 x 48 pixels | the JPEG data end early";
  OpenThroughDialog(path);
  EXPECT_EQ(form_->StatusText(), expected);
  const std::string djpeg = path + ".ppm";
  // djpeg exits with 2 when it finished with warnings, which is the expected outcome for this
  // file. Its output also settles how the missing part has to look.
  ASSERT_EQ(test::Run("djpeg -dct float -pnm -outfile '" + djpeg + "' '" + path + "' 2>/dev/null"), 2);
  EXPECT_EQ(FirstDifference(ReadPnm(djpeg), WorkingPixels()), "");
  Press(Qt::Key_Z, Qt::ControlModifier);
  // Undo has to bring the warning back along with the picture.
  EXPECT_EQ(form_->StatusText(), expected);
}

// A photograph whose name says PNG opens by its content, and the status line says so.
TEST_F(DocumentTest, AFileWhoseNameLiesOpensByItsContentWithAWarning) {
  // The trailing jpg: makes ImageMagick write JPEG data whatever the extension says.
  const std::string path = MakePicture("photo-jpeg.png", "-seed 6 -size 40x30 plasma:fractal -quality 92 jpg:");
  OpenThroughDialog(path);
  EXPECT_EQ(form_->StatusText(),
            path + " | 40 x 30 pixels | Lu comme JPEG : le contenu ne correspond pas à l'extension .png");
  EXPECT_LE(MaxChannelDifference(DecodeWithImageMagick(path), WorkingPixels()), 2);
}

}  // namespace
}  // namespace kolbrix::test
