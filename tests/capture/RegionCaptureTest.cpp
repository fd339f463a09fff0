/*
 * Drags a zone on the overlay that covers the screen with a still picture of the desktop, and
 * checks the frame drawn during the drag and the picture the document receives. RunOverlay opens
 * the overlay and runs a test's mouse actions inside it; xdotool sends them as real input, in
 * screen coordinates that are also the overlay's. Expected pixels come from the overlay's own
 * desktop picture, read while it is up. A drag replaces the document, even with an empty zone,
 * while a right click or Escape leaves it alone.
 */
#include <QTest>

#include "app/AppTestSupport.h"
#include "capture/CaptureForm.h"
#include "capture/DesktopPicture.h"
#include "formats/core/Bitmap.h"
#include "platform/BitmapImage.h"
#include "screen/x11/RootBackground.h"
#include "support/XTestWindow.h"
#include "widgets/GradientPanel.h"
#include "widgets/ImageColorizer.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::test {
namespace {

using formats::Bounds;
using formats::TRect;

// The main window with its region overlay, whose desktop picture is taken each time it shows.
class RegionCaptureTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    captureForm_ = std::make_unique<capture::TCaptureForm>(*form_->ImageCible);
    form_->CaptureForm = captureForm_.get();
  }
  void TearDown() override {
    // The main window lets go of the overlay first, and the overlay goes before the main window,
    // whose image it was built with.
    form_->CaptureForm = nullptr;
    captureForm_.reset();
    MainWindowTest::TearDown();
  }

  // Shows the overlay from the toolbar or the menu; mouse runs in it while it is up.
  void RunOverlay(const std::function<void()>& mouse, bool fromMenu = false) {
    // Set up before the command is triggered, because the command returns only once the overlay
    // has closed; the mouse actions have to run from inside it.
    TWhenModal overlay([&](QWidget* dialog) {
      EXPECT_EQ(dialog, captureForm_.get());
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
      EXPECT_EQ(dialog->geometry(), QRect(0, 0, 1280, 1024)) << "the whole screen";
      mouse();
    });
    if (fromMenu)
      form_->MenuItem("Effacerlacapture1")->trigger();
    else
      QTest::mouseClick(form_->ToolPicture("tiaonImageButton7"), Qt::LeftButton);
    EXPECT_TRUE(overlay.Answered());
    EXPECT_FALSE(captureForm_->isVisible()) << "closed";
  }
  // Returns when xdotool has sent the input, which Qt handles later in its event loop. A test that
  // looks at the overlay in mid-drag therefore waits for DragEnd first.
  void Mouse(const std::string& actions) { ASSERT_EQ(test::Run("xdotool " + actions), 0); }

  TRgbImage DesktopPixels() { return ToRgb(captureForm_->DesktopPicture().Bitmap()); }
  // What the overlay shows now, as the screen would.
  TRgbImage ShownPixels() { return test::ToRgb(captureForm_->ImageToutBureau->grab().toImage()); }

  std::unique_ptr<capture::TCaptureForm> captureForm_;
};

// Counts the pixels of row y, from fromX to toX inclusive, whose three channels are each 255 minus
// the desktop's: red (255, 0, 0) counts when shown as (0, 255, 255). An unchanged pixel never
// counts, as no whole number equals 255 minus itself. Both pictures must have the same width.
int InvertedPixels(const TRgbImage& shown, const TRgbImage& desktop, int y, int fromX, int toX) {
  int inverted = 0;
  for (int x = fromX; x <= toX; ++x) {
    const size_t at = (static_cast<size_t>(y) * shown.Width + x) * 3;
    bool all = true;
    for (int c = 0; c < 3; ++c) all = all && shown.Rgb[at + c] == 255 - desktop.Rgb[at + c];
    inverted += all;
  }
  return inverted;
}

TEST_F(RegionCaptureTest, DragsEitherWayTakeTheSameZoneOfTheDesktopAsItIsWhenTheOverlayShows) {
  screen::x11::TXcbConnection connection;
  // A window closed before the command is gone from the picture; one opened is in it, where
  // the hidden main window was too.
  auto closed = std::make_unique<TTestWindow>(connection, Bounds(700, 600, 100, 80), 0x00FF00);
  closed.reset();
  TTestWindow opened(connection, Bounds(280, 180, 200, 150), 0xFF0000);
  connection.Sync();
  form_->FileEdit = "/tmp/ouvert.png";
  TRgbImage desktop, zone;

  RunOverlay([&] {
    desktop = DesktopPixels();
    ASSERT_EQ(desktop.Width, 1280);
    EXPECT_EQ(RgbAt(desktop, 380, 250), std::vector<uint8_t>({255, 0, 0})) << "the window opened";
    EXPECT_NE(RgbAt(desktop, 750, 640), std::vector<uint8_t>({0, 255, 0})) << "the window closed";
    formats::TBitmap background;
    screen::x11::ReadRootBackground(background);
    const QPoint centre = form_->frameGeometry().center();
    EXPECT_EQ(RgbAt(desktop, centre.x(), centre.y()), RgbAt(ToRgb(background), centre.x(), centre.y()))
        << "no main window";
    zone = CropPixels(desktop, Bounds(300, 200, 120, 90));
    Mouse("mousemove 300 200 mousedown 1 mousemove 340 230 mousemove 360 250");
    ASSERT_TRUE(WaitFor([&] { return captureForm_->DragEnd == QPoint(360, 250); }));
    TRgbImage shown = ShownPixels();
    // Matches a first difference at x = 300 or 301, whichever of the two the dotted line inverts.
    EXPECT_EQ(FirstDifference(desktop, shown).find("pixel (30"), 0u) << "the frame starts at the corner";
    // The zone ends before x = 360, so its top edge has the 60 pixels 300 to 359. Every other one
    // is inverted, which makes 30, give or take one for where the dots begin.
    EXPECT_NEAR(InvertedPixels(shown, desktop, 200, 300, 359), 30, 1) << "a dotted top edge";
    EXPECT_EQ(InvertedPixels(shown, desktop, 220, 310, 350), 0) << "the inside as it was";
    Mouse("mousemove 420 290");
    ASSERT_TRUE(WaitFor([&] { return captureForm_->DragEnd == QPoint(420, 290); }));
    shown = ShownPixels();
    // The first rectangle ended before y = 250, so its bottom edge was row 249. The count starts
    // at 301 because the left edge, at x = 300, still crosses this row in the larger rectangle.
    EXPECT_EQ(InvertedPixels(shown, desktop, 249, 301, 400), 0) << "the first rectangle's bottom is erased";
    EXPECT_NEAR(InvertedPixels(shown, desktop, 289, 300, 419), 60, 1) << "the new bottom edge";
    Mouse("mouseup 1");
  });
  EXPECT_EQ(FirstDifference(zone, WorkingPixels()), "");
  EXPECT_EQ(form_->StatusText(), "120 x 90 pixels");
  EXPECT_EQ(form_->EditLargeur, "120");
  EXPECT_EQ(form_->FileEdit, "");
  EXPECT_EQ(form_->focusWidget(), form_->GPanel1);
  EXPECT_EQ(form_->ImageCible->PictureOriginal().Width(), 120) << "the master copy follows";

  // Emptied so that the second drag cannot pass on the picture left by the first.
  form_->ImageCible->Picture().SetGraphic(nullptr);
  RunOverlay([&] { Mouse("mousemove 420 290 mousedown 1 mousemove 350 240 mousemove 300 200 mouseup 1"); }, true);
  EXPECT_EQ(FirstDifference(zone, WorkingPixels()), "") << "from the bottom right, the same zone upright";
}

// The end point is not part of the zone, so equal start and end give 0 x 0, and this empty picture
// does replace the document's.
TEST_F(RegionCaptureTest, APressAndReleaseAtOnePointGivesAnEmptyPicture) {
  RunOverlay([&] { Mouse("mousemove 500 400 click 1"); });
  EXPECT_EQ(form_->ImageCible->Picture().Width(), 0);
  EXPECT_EQ(form_->ImageCible->Picture().Height(), 0);
  EXPECT_EQ(form_->StatusText(), "0 x 0 pixels");
}

// Closed without a zone, by a right click or by Escape, the overlay leaves the document as it
// was: its picture with the view's effects, its master copy and its file.
TEST_F(RegionCaptureTest, ClosingWithoutAZoneLeavesTheDocumentAndItsFile) {
  formats::TBitmap picture(64, 48);
  picture.Fill(formats::RGB(10, 200, 30));
  form_->ImageCible->PictureOriginal().Assign(&picture);
  // The effect makes the working picture differ from the master copy, so the checks below can tell
  // whether either was replaced by the other.
  form_->ImageCible->SetPicInvert(true);
  form_->FileEdit = "/tmp/ouvert.png";
  form_->SetStatusText("ouvert");
  const TRgbImage working = WorkingPixels();
  for (const char* close : {"mousemove 500 400 click 3", "key Escape"}) {
    SCOPED_TRACE(close);
    RunOverlay([&] { Mouse(close); });
    EXPECT_EQ(FirstDifference(working, WorkingPixels()), "");
    formats::TBitmap scratch;
    EXPECT_EQ(platform::BitmapOf(*form_->ImageCible->PictureOriginal().Graphic(), scratch).GetPixelColor(0, 0),
              formats::RGB(10, 200, 30))
        << "the master copy";
    EXPECT_EQ(form_->FileEdit, "/tmp/ouvert.png");
    EXPECT_EQ(form_->StatusText(), "ouvert");
  }
}

}  // namespace
}  // namespace kolbrix::test
