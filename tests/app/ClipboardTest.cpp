#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include "AppTestSupport.h"
#include "platform/Clipboard.h"
#include "widgets/ImageColorizer.h"
#include "widgets/StatusBar.h"

namespace kolbrix::test {
namespace {

// xclip, the peer on the X clipboard: it serves what it was given until another program takes
// the clipboard, or reads what the clipboard holds.
class ClipboardTest : public MainWindowTest {
 protected:
  void SetUp() override {
    if (!HaveCommand("xclip")) GTEST_SKIP() << "xclip is not installed";
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    if (owner_.state() != QProcess::NotRunning) {
      owner_.kill();
      owner_.waitForFinished();
    }
    MainWindowTest::TearDown();
  }

  // Lets xclip own the clipboard with a file's bytes under a type.
  void Offer(const std::string& fileName, const QString& type) {
    owner_.setStandardInputFile(QString::fromStdString(fileName));
    owner_.start("xclip", {"-quiet", "-selection", "clipboard", "-t", type, "-i"});
    ASSERT_TRUE(owner_.waitForStarted());
    ASSERT_TRUE(WaitFor([&] {
      const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
      return mime && mime->hasFormat(type);
    }));
  }

  // What xclip reads from the clipboard under a type, the program answering meanwhile.
  QByteArray Read(const QString& type) {
    QProcess reader;
    reader.start("xclip", {"-selection", "clipboard", "-t", type, "-o"});
    EXPECT_TRUE(WaitFor([&] { return reader.state() == QProcess::NotRunning; }));
    return reader.exitCode() == 0 ? reader.readAllStandardOutput() : QByteArray();
  }

  QProcess owner_;
};

TEST_F(ClipboardTest, PastesAPngThatAnotherProgramPutThere) {
  const std::string png = MakePicture("colle.png", "-seed 5 -size 37x23 plasma:fractal -depth 8 png24:");
  Offer(png, "image/png");
  form_->FileEdit = "/ancien/fichier.bmp";
  Press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(png), WorkingPixels()), "");
  EXPECT_EQ(form_->ImageCible->PictureOriginal().Width(), 37);
  EXPECT_EQ(form_->FileEdit, "");
  EXPECT_EQ(form_->EditLargeur, "37");
  EXPECT_EQ(form_->EditHauteur, "23 pixels");
  EXPECT_EQ(form_->StatusText(), "37 x 23 pixels");
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form_->EStatusBar1));
}

TEST_F(ClipboardTest, APastedPictureIsWhiteWhereItIsTransparent) {
  const std::string png = MakePicture(
      "transparent.png", "-size 20x14 xc:none -fill 'rgba(0,90,200,0.5)' -draw 'rectangle 4,3,15,10' png32:");
  Offer(png, "image/png");
  Press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_LE(MaxChannelDifference(DecodeWithImageMagick(png, "-background white -flatten"), WorkingPixels()), 1);
}

// A large picture another program offers is copied once into the view's pixels, which its
// master copy shares, and not through a chain of copies.
TEST_F(ClipboardTest, ALargePastedPictureIsCopiedOnce) {
  const std::string png = MakePicture("grand.png", "-size 4000x3000 xc:teal png24:");
  Offer(png, "image/png");
  const long growth = PeakGrowthKilobytes([&] { Press(Qt::Key_V, Qt::ControlModifier); });
  EXPECT_EQ(form_->ImageCible->PictureOriginal().Width(), 4000);
  // What Qt decodes (4 bytes a pixel) and the bitmap (3), with room for the view's own work.
  EXPECT_LT(growth, 4000 * 3000 * 7 / 1024 * 13 / 10);
}

TEST_F(ClipboardTest, PasteWithOnlyTextDoesNothing) {
  OpenThroughDialog(MakePicture("reste.bmp", "-size 9x7 xc:orange bmp3:"));
  const std::string status = form_->StatusText();
  const std::string text = TempPath("texte.txt");
  WriteFile(text, {'b', 'o', 'n', 'j', 'o', 'u', 'r'});
  Offer(text, "text/plain");
  form_->MenuItem("Coller1")->trigger();
  EXPECT_EQ(form_->ImageCible->Picture().Width(), 9);
  EXPECT_EQ(form_->StatusText(), status);
  EXPECT_NE(form_->FileEdit, "");
}

TEST_F(ClipboardTest, CopyGivesOtherProgramsTheSamePicture) {
  const std::string bmp = MakePicture("copie.bmp", "-seed 6 -size 41x19 plasma:fractal -type TrueColor bmp3:");
  OpenThroughDialog(bmp);
  const std::string status = form_->StatusText();
  Press(Qt::Key_C, Qt::ControlModifier);
  const QByteArray png = Read("image/png");
  ASSERT_FALSE(png.isEmpty());
  const std::string copied = TempPath("copie-lue.png");
  WriteFile(copied, std::vector<uint8_t>(png.begin(), png.end()));
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(bmp), DecodeWithImageMagick(copied)), "");
  EXPECT_EQ(form_->StatusText(), status) << "Copy changes nothing else";
  EXPECT_NE(form_->ImageCible->Picture().Graphic(), nullptr);
}

TEST_F(ClipboardTest, CutThenPasteBringsThePictureBack) {
  const std::string bmp = MakePicture("coupe.bmp", "-seed 7 -size 16x12 plasma:fractal -type TrueColor bmp3:");
  OpenThroughDialog(bmp);
  const TRgbImage opened = WorkingPixels();
  form_->MenuItem("Couper1")->trigger();
  EXPECT_EQ(form_->ImageCible->Picture().Graphic(), nullptr);
  form_->MenuItem("Coller1")->trigger();
  EXPECT_EQ(WorkingPixels(), opened);
  EXPECT_EQ(form_->StatusText(), "16 x 12 pixels");
}

TEST_F(ClipboardTest, CopyOfAnEmptyDocumentLeavesTheClipboardEmpty) {
  const std::string text = TempPath("avant.txt");
  WriteFile(text, {'x'});
  Offer(text, "text/plain");
  // A real key press: the clipboard changes hands only at a moment later than the last change.
  QProcess keys;
  keys.start("xdotool", {"key", "--clearmodifiers", "ctrl+c"});
  EXPECT_TRUE(WaitFor([&] { return keys.state() == QProcess::NotRunning; }));
  EXPECT_TRUE(WaitFor([] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return !mime || mime->formats().isEmpty();
  }));
  EXPECT_FALSE(platform::ClipboardHasFormat(formats::CF_BITMAP));
}

}  // namespace
}  // namespace kolbrix::test
