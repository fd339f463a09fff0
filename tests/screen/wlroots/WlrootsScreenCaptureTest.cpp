/*
 * Compares the pictures of TWlrootsScreenCapture with those grim takes in the same headless sway
 * session, for several outputs, turned outputs, mixed scales, focused windows and the cursor. The
 * capture is given no display and finds the compositor through the environment, so a session has
 * to be up before the capture is made. The last test points the environment at nothing and checks
 * the errors.
 */
#include "screen/wlroots/WlrootsScreenCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/SwaySession.h"
#include "support/TestSupport.h"
#include "support/WaylandTestPixels.h"
#include "support/WaylandTestWindow.h"

namespace kolbrix::test {
namespace {

using formats::Bounds;
using formats::TRect;
using screen::wlroots::TWlrootsScreenCapture;

// Sets the cursor option on every call, so that one grab's choice does not carry over to the next
// on the same capture.
TRgbImage Grab(TWlrootsScreenCapture& capture, const TRect& rect, bool cursor = false) {
  formats::TBitmap bitmap;
  capture.SetCursorInGrab(cursor);
  capture.Grab(rect, bitmap);
  return ToRgb(bitmap);
}

TEST(WlrootsScreenCaptureTest, ComposesOutputsOfOneScaleAtTheirPlacesAsGrimDoesWithBlackBetween) {
  TSwaySession session("HEADLESS-1:640x480+0+0@1 HEADLESS-2:320x240+700+100@1");
  ASSERT_TRUE(session.Started());
  session.Enter();
  TWaylandTestWindow window(session);
  ASSERT_TRUE(window.Shown());
  TWlrootsScreenCapture capture;
  ASSERT_EQ(capture.Unavailable(), "");
  // The second output reaches 700 + 320 = 1020 across. The height comes from the first, as 100 +
  // 240 = 340 is less than 480.
  EXPECT_EQ(capture.ScreenRect(), Bounds(0, 0, 1020, 480));
  const TRgbImage desktop = Grab(capture, capture.ScreenRect());
  EXPECT_EQ(FirstDifference(session.Grim(""), desktop), "");
  // Column 660 lies in the gap from 640 to 700 that neither output covers.
  EXPECT_EQ(RgbAt(desktop, 660, 50), (std::vector<uint8_t>{0, 0, 0})) << "between the outputs";
  // Column 1000 belongs to the second output, but its rows end at 340.
  EXPECT_EQ(RgbAt(desktop, 1000, 400), (std::vector<uint8_t>{0, 0, 0})) << "below the second output";
}

// An output turned a quarter or mirrored: its frames arrive unturned, the picture shows it turned.
TEST(WlrootsScreenCaptureTest, TurnsTheFramesOfTurnedOutputsAsGrimDoes) {
  // The expected width is 640 plus the second output's width: 400 gives 1040, and 300 gives 940
  // where a quarter turn swaps its sides. The height stays 480 in each case, as neither 300 nor
  // 400 exceeds it.
  const std::pair<const char*, int> transforms[] = {{"90", 940},       {"180", 1040},       {"270", 940},
                                                    {"flipped", 1040}, {"flipped-90", 940}, {"flipped-270", 940}};
  for (const auto& [transform, width] : transforms) {
    SCOPED_TRACE(transform);
    TSwayDesktop desktop(std::string("HEADLESS-1:640x480+0+0@1 HEADLESS-2:400x300+640+0@1/") + transform, false);
    ASSERT_TRUE(desktop.Ready());
    // A window of known pixels on the turned output, so that a wrong turn shows.
    ASSERT_EQ(desktop.Session.Run("swaymsg focus output HEADLESS-2 >/dev/null"), 0);
    TWaylandTestWindow turned(desktop.Session, "--app-id kolbrix-turned");
    ASSERT_TRUE(turned.Shown());
    TWlrootsScreenCapture capture;
    EXPECT_EQ(capture.ScreenRect(), Bounds(0, 0, width, 480)) << "a quarter turn makes the output 300 x 400";
    EXPECT_EQ(FirstDifference(desktop.Session.Grim(""), Grab(capture, capture.ScreenRect())), "");
  }
}

// The tests share one desktop, started once for the suite, and each makes its own capture. The
// fatal check in SetUp keeps a test's body from running when the desktop is not ready.
class WlrootsScaledDesktopTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { desktop_ = std::make_unique<TSwayDesktop>("", false); }
  static void TearDownTestSuite() { desktop_.reset(); }
  void SetUp() override { ASSERT_TRUE(desktop_->Ready()); }

  static std::unique_ptr<TSwayDesktop> desktop_;
};

std::unique_ptr<TSwayDesktop> WlrootsScaledDesktopTest::desktop_;

TEST_F(WlrootsScaledDesktopTest, GivesTheDesktopInTheRealPixelsOfItsDensestOutput) {
  TWlrootsScreenCapture capture;
  const TRect desktop = capture.ScreenRect();
  EXPECT_EQ(desktop, Bounds(0, 0, 1424, 768)) << "logical coordinates";
  const TRgbImage picture = Grab(capture, desktop);
  const TRgbImage grim = desktop_->Session.Grim("");
  // The sizes have to agree first, as the crops below take their places from this layout.
  ASSERT_EQ(picture.Width, grim.Width);
  ASSERT_EQ(picture.Height, grim.Height);
  // grim smooths the enlarged output; each output's own pixels are the same.
  EXPECT_EQ(FirstDifference(desktop_->Session.Grim("-o HEADLESS-2"), CropPixels(picture, 2048, 0, 800, 600)), "");
  // The picture has two pixels for each logical unit, so this output of scale 1, 1024 x 768, fills
  // 2048 x 1536 and has to be halved to match its own pixels. The other output therefore starts at
  // column 1024 * 2 = 2048.
  EXPECT_EQ(FirstDifference(desktop_->Session.Grim("-o HEADLESS-1"), HalfSize(CropPixels(picture, 0, 0, 2048, 1536))),
            "");
  // Column 2500 is within the small output's 2048 to 2847, but row 1000 is below its 600 rows.
  EXPECT_EQ(RgbAt(picture, 2500, 1000), (std::vector<uint8_t>{0, 0, 0})) << "below the small output";
}

TEST_F(WlrootsScaledDesktopTest, FindsTheFocusedWindowAndItsContentWhereSwaySays) {
  TWlrootsScreenCapture capture;
  const auto rects = desktop_->Session.FocusedWindow();
  ASSERT_TRUE(rects);
  EXPECT_EQ(capture.ForegroundWindow(screen::waFrame), rects->Frame);
  EXPECT_EQ(capture.ForegroundWindow(screen::waClient), rects->Client);

  const TRgbImage client = Grab(capture, rects->Client);
  // On the denser output the same window would come out twice as wide. At one pixel for each unit
  // the loop below can compare pixel by pixel.
  ASSERT_EQ(client.Width, 320) << "the window lies on the output of scale 1";
  // Wrong pixels are counted and checked once, so a misplaced picture gives one failure, not one
  // for each pixel.
  int wrong = 0;
  for (int y = 0; y < client.Height; ++y)
    for (int x = 0; x < client.Width; ++x) {
      const uint32_t pixel = TestWindowPixel(x, y);
      wrong += RgbAt(client, x, y) != std::vector<uint8_t>{uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(FirstDifference(desktop_->Session.Grim(GrimGeometry(rects->Frame)), Grab(capture, rects->Frame)), "");
}

// A headless sway draws its cursor in software, into every frame: what the cursor option changes
// is only seen where a compositor shows its cursor on a plane of its own.
TEST(WlrootsCursorTest, HasTheCursorWhereThePointerIsAsGrimDoes) {
  TSwayDesktop desktop("HEADLESS-1:640x480+0+0@1", false);
  ASSERT_TRUE(desktop.Ready());
  // A second client brings the pointer device that gives the seat its cursor.
  TWaylandTestWindow pointer(desktop.Session, "--app-id kolbrix-pointer --pointer 580 420 640 480");
  ASSERT_TRUE(pointer.Shown());
  TWlrootsScreenCapture capture;
  const TRgbImage picture = Grab(capture, capture.ScreenRect(), true);
  // grim leaves the cursor out unless it is given -c.
  EXPECT_EQ(FirstDifference(desktop.Session.Grim("-c"), picture), "");
  // Matching grim is not enough, as the cursor could be missing from both pictures. So the pixels
  // around the pointer at 580, 420 that differ from the background at 620, 470 are counted.
  int cursorPixels = 0;
  for (int y = 420; y < 450; ++y)
    for (int x = 575; x < 600; ++x) cursorPixels += RgbAt(picture, x, y) != RgbAt(picture, 620, 470);
  EXPECT_GT(cursorPixels, 10) << "the cursor beside the pointer, on the plain background";
}

TEST(WlrootsUnavailableTest, SaysWhyWithoutACompositor) {
  // An absolute path is used as it stands, without XDG_RUNTIME_DIR, so no running compositor can
  // be found by it.
  setenv("WAYLAND_DISPLAY", "/nonexistent/wayland-0", 1);
  TWlrootsScreenCapture capture;
  EXPECT_EQ(capture.Unavailable(), "no Wayland compositor answers");
  // Unavailable gives the reason as text, while asking for the screen is expected to fail with an
  // error.
  EXPECT_NE(ErrorOf([&] { capture.ScreenRect(); }), "no error");
}

}  // namespace
}  // namespace kolbrix::test
