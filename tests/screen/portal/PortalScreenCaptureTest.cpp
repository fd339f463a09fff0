/*
 * Tests screen capture through the desktop portal inside a Sway session, with grim's picture of
 * the same screen as the reference. The fixture holds a machine-wide lock and one desktop for its
 * whole suite, since the portal writes to a fixed path that other runs share. A separate test
 * needs no desktop: it points the session bus address at a dead socket, then at a bus of its own
 * without a portal, and checks the reasons given.
 */
#include "screen/portal/PortalScreenCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "screen/portal/PortalScreenshot.h"
#include "support/MachineLock.h"
#include "support/SwaySession.h"
#include "support/TestSupport.h"
#include "support/WaylandTestWindow.h"

namespace kolbrix::test {
namespace {

using formats::Bounds;
using screen::portal::TPortalScreenCapture;

// Where Debian's xdg-desktop-portal-wlr always writes its picture, whichever session asks: the
// portal tests of every test run on the machine take their turns with it.
constexpr char kPortalPicture[] = "/tmp/out.png";
constexpr int kPortalPictureWaitSeconds = 300;

class PortalScreenCaptureTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The lock comes before the desktop, so no portal of this run starts before the wait for the
    // lock is over.
    pictureLock_ = std::make_unique<TMachineLock>("desktop-portal-picture", kPortalPictureWaitSeconds);
    desktop_ = std::make_unique<TSwayDesktop>("", true);
  }
  static void TearDownTestSuite() {
    // Taken down in reverse: the desktop must be gone before another run may use the picture's
    // path.
    desktop_.reset();
    pictureLock_.reset();
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so nothing is captured without
    // the lock or the desktop.
    ASSERT_TRUE(pictureLock_->Held()) << "another test run kept " << pictureLock_->Path() << " for "
                                      << kPortalPictureWaitSeconds << " s";
    ASSERT_TRUE(desktop_->Ready());
    ASSERT_FALSE(std::filesystem::exists(kPortalPicture)) << "left by an earlier run";
  }

  static std::unique_ptr<TMachineLock> pictureLock_;
  static std::unique_ptr<TSwayDesktop> desktop_;
};

std::unique_ptr<TMachineLock> PortalScreenCaptureTest::pictureLock_;
std::unique_ptr<TSwayDesktop> PortalScreenCaptureTest::desktop_;

TEST_F(PortalScreenCaptureTest, GivesThePictureGrimGivesAndRemovesThePortalsFile) {
  TPortalScreenCapture capture;
  ASSERT_EQ(capture.Unavailable(), "");
  const formats::TRect screen = capture.ScreenRect();
  EXPECT_FALSE(std::filesystem::exists(kPortalPicture));
  formats::TBitmap bitmap;
  capture.Grab(screen, bitmap);
  const std::string grim = TempPath("grim.png");
  ASSERT_EQ(desktop_->Session.Run("grim " + grim), 0);
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(grim), ToRgb(bitmap)), "");

  // The rectangle is in screen coordinates. The earlier grim picture serves again, so the screen
  // must not change between the two grabs.
  capture.Grab(Bounds(100, 50, 30, 20), bitmap);
  EXPECT_EQ(FirstDifference(CropPixels(DecodeWithImageMagick(grim), 100, 50, 30, 20), ToRgb(bitmap)), "");
}

// The wlroots portal picks a window with slurp, which this session lacks: the desktop refuses.
TEST_F(PortalScreenCaptureTest, ReportsARefusedPickAsACancelledCapture) {
  TPortalScreenCapture capture;
  EXPECT_EQ(ErrorOf([&] { capture.ForegroundWindow(screen::waFrame); }), "The desktop refused the screen capture.");
  EXPECT_THROW(capture.ForegroundWindow(screen::waClient), screen::portal::ECaptureCancelled);
  EXPECT_FALSE(std::filesystem::exists(kPortalPicture));
}

TEST(PortalUnavailableTest, SaysWhyWithoutASessionBusOrAPortal) {
  // The final 1 replaces a bus address the environment may already have.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  EXPECT_EQ(screen::portal::PortalUnavailable(), "no D-Bus session bus answers");
  TPortalScreenCapture capture;
  EXPECT_EQ(ErrorOf([&] { capture.ScreenRect(); }), "no D-Bus session bus answers");
  // A bus on which no portal runs.
  const std::string address =
      Output("dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile 2>/dev/null");
  // The daemon prints its address on the first line and its process id on the second; the first
  // newline parts them.
  const size_t newline = address.find('\n');
  ASSERT_NE(newline, std::string::npos);
  setenv("DBUS_SESSION_BUS_ADDRESS", address.substr(0, newline).c_str(), 1);
  // The first 18 characters are the fixed start of the message. EXPECT rather than ASSERT lets the
  // test go on to stop the forked daemon, which would otherwise outlive it.
  EXPECT_EQ(screen::portal::PortalUnavailable().substr(0, 18), "no desktop portal ");
  test::Run("kill " + address.substr(newline + 1));
}

}  // namespace
}  // namespace kolbrix::test
