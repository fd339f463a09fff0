#include <chrono>
#include <cstdlib>
#include <thread>

#include <QAction>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/AppTestSupport.h"
#include "capture/CaptureForm.h"
#include "capture/DesktopPicture.h"
#include "capture/ScreenOverlay.h"
#include "formats/core/Bitmap.h"
#include "platform/ProgramWindow.h"
#include "support/SwaySession.h"
#include "support/WaylandTestPixels.h"
#include "support/WaylandTestWindow.h"
#include "widgets/ImageColorizer.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::test {
namespace {

using formats::Bounds;
using formats::TRect;

// The program as a native Wayland client of sway (run by run-under-sway.sh with the default two
// outputs: HEADLESS-1 of 1024 x 768 at scale 1, HEADLESS-2 of logical 400 x 300 at scale 2 beside
// it). A window of known pixels shares the first output with the main window and has the focus
// whenever the main window hides; a second one on the other output brings the pointer device.
class OnWaylandTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("SWAYSOCK"), nullptr) << "run in a sway session";
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    session_.Run("swaymsg focus output HEADLESS-2 >/dev/null");
    pointerWindow_ =
        std::make_unique<TWaylandTestWindow>(session_, "--app-id kolbrix-pointer --pointer 1300 250 1424 768");
    ASSERT_TRUE(pointerWindow_->Shown());
    session_.Run("swaymsg focus output HEADLESS-1 >/dev/null");
    window_ = std::make_unique<TWaylandTestWindow>(session_);
    ASSERT_TRUE(window_->Shown());
    const auto rects = session_.FocusedWindow();
    ASSERT_TRUE(rects);
    windowRects_ = *rects;
    form_ = std::make_unique<app::TPrincipalForm>();
    captureForm_ = std::make_unique<capture::TCaptureForm>(*form_->ImageCible);
    form_->CaptureForm = captureForm_.get();
    platform::SetMainForm(form_.get());
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }
  void TearDown() override {
    platform::SetMainForm(nullptr);
    form_.reset();
    captureForm_.reset();
    window_.reset();
    pointerWindow_.reset();
  }

  TRgbImage Working() const {
    const formats::TGraphic* graphic = form_->ImageCible->Picture().Graphic();
    if (!graphic) return {};
    formats::TBitmap bitmap;
    bitmap.Assign(*graphic);
    return ToRgb(bitmap);
  }

  // The desktop as the captures see it: the main window hidden, the test window focused again
  // and repainted so.
  void HideMainWindow() {
    form_->hide();
    session_.Run("swaymsg '[app_id=\"^kolbrix-test$\"] focus' >/dev/null");
    ASSERT_TRUE(WaitFor([&] {
      const auto focused = session_.FocusedWindow();
      return focused && focused->Frame == windowRects_.Frame;
    }));
    QTest::qWait(150);
  }
  void ShowMainWindow() {
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  // Shows the region overlay from the toolbar; inside runs while it is up, on every monitor.
  void RunOverlay(const std::function<void()>& inside) {
    bool stuck = false;
    TWhenModal overlay([&](QWidget* dialog) {
      EXPECT_EQ(dialog, captureForm_.get());
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
      ASSERT_EQ(captureForm_->ScreenOverlays().size(), 1u) << "one more window for the second output";
      ASSERT_TRUE(QTest::qWaitForWindowExposed(captureForm_->ScreenOverlays().front()));
      ASSERT_TRUE(WaitFor([&] { return session_.WindowsTitled("Capture").size() == 2; }));
      QTest::qWait(200);
      inside();
      // A test that went wrong in the overlay ends instead of waiting for it.
      QTimer::singleShot(10'000, dialog, [dialog, &stuck] {
        stuck = true;
        dialog->close();
      });
    });
    QTest::mouseClick(form_->ToolPicture("tiaonImageButton7"), Qt::LeftButton);
    EXPECT_TRUE(overlay.Answered());
    EXPECT_FALSE(stuck) << "the overlay did not close";
    EXPECT_TRUE(WaitFor([&] { return session_.WindowsTitled("Capture").empty(); })) << "every window closed";
    EXPECT_TRUE(captureForm_->ScreenOverlays().empty());
  }

  const TSwaySession session_{TSwaySession::TCurrent{}};
  std::unique_ptr<TWaylandTestWindow> pointerWindow_, window_;
  TSwaySession::TWindowRects windowRects_;
  std::unique_ptr<app::TPrincipalForm> form_;
  std::unique_ptr<capture::TCaptureForm> captureForm_;
};

TEST_F(OnWaylandTest, CapturesTheScreenThroughTheCompositorAndSaysTheDesktopKeepsItsWindows) {
  form_->FileEdit = "/tmp/ouvert.png";
  form_->MenuItem("Ecran1")->trigger();
  EXPECT_TRUE(form_->isVisible()) << "shown again";
  EXPECT_EQ(form_->FileEdit, "");
  EXPECT_EQ(form_->StatusText(), "2848 x 1536 pixels") << "both outputs in the pixels of the one of scale 2";

  for (const char* command : {"Icnes2", "Barredetches1", "Papierpeint1"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(MessageOfCommand(*form_, command),
              "Sous Wayland, le bureau ne permet pas à un programme de cacher ou de montrer ses icônes, sa barre de "
              "tâches ou son papier peint.");
  }
}

// The focused window as sway's tree places it, frame and title bar included or its content
// alone, with the pixels grim sees there.
TEST_F(OnWaylandTest, CapturesTheActiveWindowAndItsClientAreaWhereSwayHasThem) {
  const struct {
    const char* Command;
    TRect Rect;
  } modes[] = {{"Fentreactive1", windowRects_.Frame}, {"Zonecliente1", windowRects_.Client}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.Command);
    form_->MenuItem(mode.Command)->trigger();
    const TRgbImage captured = Working();
    ASSERT_EQ(captured.Width, mode.Rect.Width()) << "the window lies on the output of scale 1";
    ASSERT_EQ(captured.Height, mode.Rect.Height());
    HideMainWindow();
    EXPECT_EQ(FirstDifference(session_.Grim(GrimGeometry(mode.Rect)), captured), "");
    ShowMainWindow();
  }
  const TRgbImage client = Working();
  int wrong = 0;
  for (int y = 0; y < client.Height; ++y)
    for (int x = 0; x < client.Width; ++x) {
      const uint32_t pixel = TestWindowPixel(x, y);
      wrong += RgbAt(client, x, y) != std::vector<uint8_t>{uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
    }
  EXPECT_EQ(wrong, 0) << "the window's own pixels";
}

// A headless sway draws its cursor into every frame, so the option cannot be seen to leave it
// out here; with it on, the cursor is where grim -c has it.
TEST_F(OnWaylandTest, HasTheCursorWhereThePointerIsWithTheCursorOption) {
  // On the second output's plain background, left of its window.
  pointerWindow_->Pointer("move 1030 150");
  form_->MenuItem("Souris1")->trigger();
  form_->MenuItem("Ecran1")->trigger();
  const TRgbImage around = CropPixels(Working(), Bounds(2 * 1026, 2 * 146, 60, 60));
  HideMainWindow();
  EXPECT_EQ(FirstDifference(session_.Grim("-c " + GrimGeometry(Bounds(1026, 146, 30, 30))), around), "");
  int cursorPixels = 0;
  for (int y = 0; y < around.Height; ++y)
    for (int x = 0; x < around.Width; ++x) cursorPixels += RgbAt(around, x, y) != RgbAt(around, 0, 0);
  EXPECT_GT(cursorPixels, 40) << "the cursor, on the plain background";
}

// A drag from the second output onto the first, over the zone 600,150 700x100, takes the zone of the still desktop at
// the scale of the densest output it covers, as grim -g does; each output's window shows its own part.
TEST_F(OnWaylandTest, DragsAZoneAcrossOutputsOnTheirOwnFullScreenWindows) {
  // The drag starts at the zone's bottom right corner, where the pointer already is, so that
  // the cursor the still picture holds lies outside the zone.
  pointerWindow_->Pointer("move 1300 250");
  HideMainWindow();
  const TRgbImage onFirst = session_.Grim(GrimGeometry(Bounds(600, 150, 424, 100)));
  const TRgbImage onSecond = session_.Grim(GrimGeometry(Bounds(1024, 150, 276, 100)));
  ShowMainWindow();
  form_->FileEdit = "/tmp/ouvert.png";

  RunOverlay([&] {
    EXPECT_EQ(session_.WindowsTitled("Capture"),
              (std::vector<TRect>{Bounds(0, 0, 1024, 768), Bounds(1024, 0, 400, 300)}))
        << "full screen on each output";
    const TRgbImage still = ToRgb(captureForm_->DesktopPicture().Bitmap());
    ASSERT_EQ(still.Width, 2848);
    EXPECT_EQ(FirstDifference(HalfSize(CropPixels(still, 0, 0, 2048, 1400)),
                              session_.Grim(GrimGeometry(Bounds(0, 0, 1024, 700)))),
              "")
        << "the first output's part, at scale 1";
    EXPECT_EQ(
        FirstDifference(CropPixels(still, 2048, 0, 800, 400), session_.Grim(GrimGeometry(Bounds(1024, 0, 400, 200)))),
        "")
        << "the second output's part, at scale 2";
    // The pointer enters the window under it as it moves.
    pointerWindow_->Pointer("move 1301 251");
    pointerWindow_->Pointer("move 1300 250");
    pointerWindow_->Pointer("press 1");
    pointerWindow_->Pointer("move 900 200");
    pointerWindow_->Pointer("move 600 150");
    ASSERT_TRUE(WaitFor([&] { return captureForm_->DragEnd == QPoint(600, 150); }));
    EXPECT_EQ(captureForm_->DragStart, QPoint(1300, 250));
    EXPECT_TRUE(captureForm_->ScreenOverlays().front()->Picture()->FocusRect()) << "the frame shows on both outputs";
    EXPECT_TRUE(captureForm_->ImageToutBureau->FocusRect());
    pointerWindow_->Pointer("release 1");
  });
  EXPECT_EQ(form_->StatusText(), "1400 x 200 pixels");
  EXPECT_EQ(form_->FileEdit, "");
  const TRgbImage picture = Working();
  ASSERT_EQ(picture.Width, 1400);
  // grim smooths the part of scale 1 it enlarges; each output's own pixels are the same.
  EXPECT_EQ(FirstDifference(onFirst, HalfSize(CropPixels(picture, 0, 0, 848, 200))), "");
  EXPECT_EQ(FirstDifference(onSecond, CropPixels(picture, 848, 0, 552, 200)), "");
}

TEST_F(OnWaylandTest, EscapeOrARightClickClosesTheOverlayOnEveryOutput) {
  formats::TBitmap picture(64, 48);
  picture.Fill(formats::RGB(10, 200, 30));
  form_->ImageCible->PictureOriginal().Assign(&picture);
  form_->FileEdit = "/tmp/ouvert.png";
  const TRgbImage working = Working();
  const struct {
    const char* Way;
    std::function<void()> Close;
  } ways[] = {{"Escape",
               // In the background, while the overlay takes the keyboard that wtype brings.
               [&] { session_.Run("wtype -s 1000 -k Escape &"); }},
              {"right click", [&] {
                 pointerWindow_->Pointer("move 1200 100");
                 pointerWindow_->Pointer("press 3");
                 pointerWindow_->Pointer("release 3");
               }}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Way);
    RunOverlay(way.Close);
    EXPECT_EQ(FirstDifference(working, Working()), "");
    EXPECT_EQ(form_->FileEdit, "/tmp/ouvert.png");
  }
}

}  // namespace
}  // namespace kolbrix::test
