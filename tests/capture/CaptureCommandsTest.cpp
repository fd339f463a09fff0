/*
 * Captures the X11 screen through the main window's shortcuts, Shift with F3, F2 or F1, and
 * compares the picture the document then holds with colours put on the screen beforehand. The main
 * window has to hide during a capture, so that what lies behind it is taken, and show again
 * afterwards. Window rectangles are read from the X server before the keys are pressed, to turn
 * screen points into points of the picture. The last test runs without a display and expects a
 * message instead of a picture.
 */
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "app/AppTestSupport.h"
#include "capture/CaptureForm.h"
#include "formats/core/Bitmap.h"
#include "platform/ProgramWindow.h"
#include "screen/x11/X11Windows.h"
#include "support/XTestWindow.h"
#include "widgets/GradientPanel.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::test {
namespace {

using formats::Bounds;
using formats::TRect;
using Rgb = std::vector<uint8_t>;

TRgbImage Uniform(int width, int height, const Rgb& colour) {
  TRgbImage image{width, height, {}};
  for (int i = 0; i < width * height; ++i) image.Rgb.insert(image.Rgb.end(), colour.begin(), colour.end());
  return image;
}

// The main window in front, with another window behind it.
class CaptureCommandsTest : public MainWindowTest {
 protected:
  // The shortcuts need the main window active. The test window activated before it is then next in
  // line, and comes to the front when the capture hides the main window.
  void BringMainWindowBack() {
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  screen::x11::TXcbConnection connection_;
};

// The root window gets a colour of its own, so finding that colour at the centre of the main
// window's frame proves the window was hidden when the screen was read.
TEST_F(CaptureCommandsTest, TheScreenCaptureTakesTheWholeScreenWithoutTheMainWindow) {
  ASSERT_EQ(test::Run("xsetroot -solid '#3a5f7c'"), 0);
  form_->FileEdit = "/tmp/ouvert.png";
  const QRect frame = form_->frameGeometry();
  Press(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_TRUE(form_->isVisible()) << "shown again";
  const TRgbImage shot = WorkingPixels();
  ASSERT_EQ(shot.Width, 1280);
  ASSERT_EQ(shot.Height, 1024);
  EXPECT_EQ(RgbAt(shot, frame.center().x(), frame.center().y()), (Rgb{0x3a, 0x5f, 0x7c})) << "the main window hid";
  EXPECT_EQ(form_->FileEdit, "");
  EXPECT_EQ(form_->EditLargeur, "1280");
  EXPECT_EQ(form_->EditHauteur, "1024 pixels");
  EXPECT_EQ(form_->StatusText(), "1280 x 1024 pixels");
  EXPECT_EQ(form_->focusWidget(), form_->GPanel1);
  EXPECT_EQ(form_->ImageCible->PictureOriginal().Width(), 1280) << "the master copy is the capture";
  EXPECT_TRUE(WaitFor([&] { return form_->frameGeometry() == frame; })) << "back in its place";
}

TEST_F(CaptureCommandsTest, WindowAndClientCapturesTakeTheWindowThatComesToTheFront) {
  TTestWindow window(connection_, Bounds(60, 80, 320, 240), 0xC03020);
  ASSERT_TRUE(window.Activate());
  const TRect frame = TopLevelRect(connection_, window.Id());
  const TRect client = screen::x11::TX11Windows(connection_).ClientRect(window.Id());
  BringMainWindowBack();

  Press(Qt::Key_F2, Qt::ShiftModifier);
  const TRgbImage framed = WorkingPixels();
  EXPECT_EQ(framed.Width, frame.Width());
  EXPECT_EQ(framed.Height, frame.Height());
  EXPECT_GT(frame.Height(), 240) << "with the title bar";
  // The middle of the client area, 160 = 320 / 2 and 120 = 240 / 2, shifted by the client's offset
  // inside the frame. With a border of 1 and a title bar of 20 it would be pixel (161, 140).
  EXPECT_EQ(RgbAt(framed, client.Left - frame.Left + 160, client.Top - frame.Top + 120), (Rgb{0xC0, 0x30, 0x20}));
  EXPECT_EQ(form_->StatusText(), std::to_string(frame.Width()) + " x " + std::to_string(frame.Height()) + " pixels");

  // Nothing is activated in between: after the first capture the test window must again be the one
  // that comes forward when the main window hides.
  Press(Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_EQ(FirstDifference(Uniform(320, 240, {0xC0, 0x30, 0x20}), WorkingPixels()), "");
  EXPECT_EQ(form_->StatusText(), "320 x 240 pixels");
  EXPECT_EQ(form_->FileEdit, "");
}

TEST_F(CaptureCommandsTest, TheCursorIsDrawnInEveryModeWhenTheOptionIsOnAndTheCursorShows) {
  TTestWindow window(connection_, Bounds(200, 150, 300, 200), 0x808080);
  ASSERT_TRUE(window.Activate());
  // A square of 8 x 8 with its hotspot at (2, 3), so it covers x - 2 to x + 5 and y - 3 to y + 4
  // around the pointer.
  const xcb_cursor_t red = MakeSquareCursor(connection_, 8, 2, 3, 255, 0, 0);
  const xcb_cursor_t blank = MakeSquareCursor(connection_, 8, 2, 3, 255, 0, 0, true);
  window.SetCursor(red);
  const TRect frame = TopLevelRect(connection_, window.Id());
  const TRect client = screen::x11::TX11Windows(connection_).ClientRect(window.Id());
  const formats::TPoint pointer{client.Left + 100, client.Top + 80};
  // Without a source window and with the root as destination, the coordinates are absolute screen
  // positions.
  xcb_warp_pointer(connection_.Get(), XCB_NONE, connection_.Root(), 0, 0, 0, 0, static_cast<int16_t>(pointer.X),
                   static_cast<int16_t>(pointer.Y));
  connection_.Sync();
  BringMainWindowBack();

  struct TMode {
    Qt::Key Key;
    formats::TPoint Origin;
  };
  const TMode modes[] = {
      {Qt::Key_F3, {0, 0}}, {Qt::Key_F2, {frame.Left, frame.Top}}, {Qt::Key_F1, {client.Left, client.Top}}};
  const Rgb grey{0x80, 0x80, 0x80}, cursorRed{255, 0, 0};
  ASSERT_FALSE(form_->CheckBoxAvecSouris);
  for (bool withCursor : {false, true}) {
    for (const TMode& mode : modes) {
      SCOPED_TRACE(std::string(withCursor ? "with" : "without") + " the cursor, origin " +
                   std::to_string(mode.Origin.X) + "," + std::to_string(mode.Origin.Y));
      Press(mode.Key, Qt::ShiftModifier);
      const TRgbImage shot = WorkingPixels();
      // In the client capture the pointer is at (100, 80), the cursor's corner at (98, 77), and
      // (97, 77) is the first pixel to its left.
      const int x = pointer.X - mode.Origin.X, y = pointer.Y - mode.Origin.Y;
      EXPECT_EQ(RgbAt(shot, x, y), withCursor ? cursorRed : grey) << "the hotspot";
      EXPECT_EQ(RgbAt(shot, x - 2, y - 3), withCursor ? cursorRed : grey) << "the cursor's corner";
      EXPECT_EQ(RgbAt(shot, x - 3, y - 3), grey) << "beside the cursor";
    }
    // Turns the option on after the first pass and off after the second, so that it agrees with
    // withCursor in both. The trigger after the loop leaves it on for the blank cursor.
    form_->MenuItem("Souris1")->trigger();
  }
  form_->MenuItem("Souris1")->trigger();
  EXPECT_TRUE(form_->CheckBoxAvecSouris) << "toggled twice, as it was";

  // A cursor that shows nothing, as programs set it to hide the pointer.
  window.SetCursor(blank);
  Press(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(RgbAt(WorkingPixels(), pointer.X, pointer.Y), grey);
  xcb_free_cursor(connection_.Get(), red);
  xcb_free_cursor(connection_.Get(), blank);
}

// With the main window hidden there is no window left to capture. The picture and the size shown
// stay, yet the file name is cleared as it is after a capture.
TEST_F(CaptureCommandsTest, WithoutAWindowInTheFrontTheDocumentStaysAsItWas) {
  formats::TBitmap picture(64, 48);
  picture.Fill(formats::RGB(10, 200, 30));
  form_->ImageCible->PictureOriginal().Assign(&picture);
  form_->FileEdit = "/tmp/ouvert.png";
  for (Qt::Key key : {Qt::Key_F2, Qt::Key_F1}) {
    Press(key, Qt::ShiftModifier);
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(FirstDifference(Uniform(64, 48, {10, 200, 30}), WorkingPixels()), "");
    EXPECT_EQ(form_->StatusText(), "64 x 48 pixels");
    EXPECT_EQ(form_->FileEdit, "");
  }
}

// Builds the main window itself, without the fixture. Here the commands stop before they touch the
// document: the file name and the status text stay, unlike when no window is in front.
TEST(WithoutX11Test, CaptureCommandsSayTheyNeedAnX11SessionAndChangeNothing) {
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "run by the test without an X11 display";
  app::TPrincipalForm form;
  platform::SetMainForm(&form);
  form.show();
  capture::TCaptureForm captureForm(*form.ImageCible);
  form.CaptureForm = &captureForm;
  form.FileEdit = "/tmp/ouvert.png";
  form.SetStatusText("ouvert");
  // Effacerlacapture1 is the command that opens the region overlay.
  for (const char* command : {"Ecran1", "Fentreactive1", "Zonecliente1", "Effacerlacapture1"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(MessageOfCommand(form, command),
              "La capture d'écran demande une session X11 : aucun affichage X11 n'est défini (DISPLAY).");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.FileEdit, "/tmp/ouvert.png");
    EXPECT_EQ(form.StatusText(), "ouvert");
  }
  // The desktop toggles fail in silence.
  for (const char* command : {"Icnes2", "Barredetches1", "Papierpeint1"}) {
    form.MenuItem(command)->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << command;
  }
  // Withdrawn before the form, a local variable, is destroyed.
  platform::SetMainForm(nullptr);
}

}  // namespace
}  // namespace kolbrix::test
