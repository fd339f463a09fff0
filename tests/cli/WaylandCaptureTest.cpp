/*
 * Runs the capture program as a command against headless sway desktops and against environments
 * where no capture can work, and judges it by exit status, printed text and output file.
 * Successful captures are compared with grim's picture of the same desktop, so nothing on it may
 * change between the two commands. Failures must print one exact message after the output path and
 * leave no file behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/CaptureRun.h"
#include "support/SwaySession.h"
#include "support/TestSupport.h"
#include "support/WaylandTestWindow.h"

namespace kolbrix::test {
namespace {

using formats::TRect;

// Two outputs of scale 1 with a gap, so that grim's whole picture is the oracle pixel for pixel.
TEST(WaylandCaptureTest, WritesWhatGrimSeesInEveryModeOnAWlrootsDesktop) {
  TSwayDesktop desktop("HEADLESS-1:800x600+0+0@1 HEADLESS-2:400x300+900+0@1", false);
  ASSERT_TRUE(desktop.Ready());
  // The rectangles are read once and the grim geometries below are built from them, so the window
  // has to stay in place for the whole loop.
  const auto rects = desktop.Session.FocusedWindow();
  ASSERT_TRUE(rects);
  const TRect& client = rects->Client;
  struct TModeCase {
    std::string Arguments;
    std::string GrimOptions;
  };
  // The --geometry offset counts from the client area's corner, while grim takes desktop
  // coordinates: a client at 100,50 turns 50x40+10+20 into a 50x40 rectangle at 110,70.
  const TModeCase modes[] = {
      {"screen", ""},
      {"window", GrimGeometry(rects->Frame)},
      {"client", GrimGeometry(client)},
      {"client --geometry 50x40+10+20", GrimGeometry(formats::Bounds(client.Left + 10, client.Top + 20, 50, 40))},
      {"--cursor --delay 10 screen", "-c"},
  };
  const std::string output = TempPath("wayland.png"), grim = TempPath("grim.png");
  for (const TModeCase& mode : modes) {
    SCOPED_TRACE(mode.Arguments);
    const TCaptureRun run = Capture(desktop.Session.Environment(), mode.Arguments + " " + output);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out + run.Err, "");
    ASSERT_EQ(desktop.Session.Run("grim " + mode.GrimOptions + " " + grim), 0);
    EXPECT_EQ(FirstDifference(DecodeWithImageMagick(grim), DecodeWithImageMagick(output)), "");
  }
  // The pixels were compared in the loop, so here it is enough that the explicitly chosen wlroots
  // way succeeds on the same desktop.
  const TCaptureRun forced = Capture("KOLBRIX_CAPTURE=wlroots " + desktop.Session.Environment(), "screen " + output);
  EXPECT_EQ(forced.Status, 0) << forced.Err;
}

// river and the other wlroots compositors but sway and Hyprland tell no program which window has
// the focus: the screen is captured, the windows are not, with a message.
TEST(WaylandCaptureTest, SaysTheActiveWindowCannotBeFoundWhereTheCompositorDoesNotTell) {
  TSwayDesktop desktop("HEADLESS-1:640x480+0+0@1", false);
  ASSERT_TRUE(desktop.Ready());
  const std::string output = TempPath("river.png");
  // The two assignments come after the session's own, so they replace its values: the compositor
  // still answers, but the program has no way to ask it for the focus.
  const std::string withoutIpc = desktop.Session.Environment() + " SWAYSOCK= HYPRLAND_INSTANCE_SIGNATURE=";
  for (const char* mode : {"window", "client"}) {
    SCOPED_TRACE(mode);
    // A file left by an earlier pass or run would make the check for a missing file fail for the
    // wrong reason.
    std::filesystem::remove(output);
    const TCaptureRun run = Capture(withoutIpc, std::string(mode) + " " + output);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, output +
                           ": the active window cannot be found in this session: only sway and Hyprland tell which "
                           "window has the focus, river and the other wlroots compositors tell no program\n");
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  // Shows that the session itself can still be captured, so the failures above come from the
  // unknown focus alone.
  EXPECT_EQ(Capture(withoutIpc, "screen " + output).Status, 0);
}

// Never a black picture from Xwayland's root or from nothing: a message and exit 1.
TEST(WaylandCaptureTest, SaysWhyNothingCanBeCapturedInAWaylandSessionWithoutCompositorOrPortal) {
  const std::string output = TempPath("nothing.png");
  std::filesystem::remove(output);
  struct TFailure {
    std::string Environment;
    std::string Message;
  };
  // Each environment closes different ways, and the message must name just those: the first has
  // neither compositor nor bus and names both, the second insists on wlroots with a socket path
  // that leads nowhere, the third insists on the portal without a bus.
  const TFailure failures[] = {
      {"env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_SESSION_TYPE=wayland DISPLAY=:4095",
       "Screen capture is not possible in this session: no Wayland compositor is set (WAYLAND_DISPLAY), and no "
       "D-Bus session bus answers."},
      {"env -u DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY=/nonexistent/wayland-0 KOLBRIX_CAPTURE=wlroots",
       "Screen capture is not possible in this session: no Wayland compositor answers."},
      {"env -u DBUS_SESSION_BUS_ADDRESS KOLBRIX_CAPTURE=portal",
       "Screen capture is not possible in this session: no D-Bus session bus answers."},
  };
  for (const TFailure& failure : failures) {
    SCOPED_TRACE(failure.Environment);
    const TCaptureRun run = Capture(failure.Environment, "screen " + output);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, output + ": " + failure.Message + "\n");
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

}  // namespace
}  // namespace kolbrix::test
