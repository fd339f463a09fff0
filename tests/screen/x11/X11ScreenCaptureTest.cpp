/*
 * Runs TX11ScreenCapture against X servers started for the tests and compares its grabs with xwd's
 * picture of the root, with crops of a larger grab or with known window colours. A server comes
 * first, then a connection to it, then a capture on that connection, and they go in the reverse
 * order. The tests of windows and cursors share one server and connection, each with a new
 * capture; the others that need a server start their own. Rectangles beyond the screen, a refused
 * read and an absent display are checked for their errors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "formats/core/Bitmap.h"
#include "screen/x11/DrawableImage.h"
#include "screen/x11/X11ScreenCapture.h"
#include "support/TestSupport.h"
#include "support/XServer.h"
#include "support/XTestWindow.h"

namespace kolbrix::test {
namespace {

using formats::Bounds;
using formats::TBitmap;
using formats::TRect;
using screen::x11::TX11ScreenCapture;
using screen::x11::TXcbConnection;

// The root window's pixels as xwd writes them and ImageMagick reads them.
TRgbImage XwdOfRoot(const TXServer& server) {
  // The display's name without its first character is part of the file's name, so servers on
  // different displays do not overwrite each other's pictures: \":7\" gives root7.xwd.
  const std::string file = TempPath("root" + server.Display().substr(1) + ".xwd");
  EXPECT_EQ(server.Run("xwd -root -silent -out " + file), 0);
  return DecodeWithImageMagick(file, "-strip");
}

// A picture on the root window in which every level of every channel occurs.
void PaintRoot(const TXServer& server, int width, int height) {
  const std::string file = TempPath("root" + server.Display().substr(1) + ".ppm");
  // The first gradient runs down the picture, red falling from 255 to 0 while green and blue rise.
  // The second is made with its sides swapped and then turned, so that it runs across at the same
  // size. Mixing them makes the levels change in both directions, so a shifted row or column
  // shows. A failure here ends only this helper, not the test that called it.
  ASSERT_EQ(Run("/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                " gradient:'#ff0000'-'#00ffff' \\( -size " + std::to_string(height) + "x" + std::to_string(width) +
                " gradient:'#000000'-'#ffffff' -rotate 90 \\) -compose Exclusion -composite '" + file + "'"),
            0);
  // display reports a failure though it has set the root's background.
  server.Run("/usr/bin/display -window root '" + file + "'");
}

// A screen to start a server with, and the size ScreenRect has to report for it. Dividing the
// screen into monitors does not change that size: two of 1280 side by side still give 2560.
struct TScreenCase {
  const char* Name;
  const char* Screens;
  const char* Monitors;  // commands that divide the screen into monitors
  int Width;
  int Height;
};

const TScreenCase kScreens[] = {
    {"24 bits", "-screen 0 1024x768x24", "", 1024, 768},
    {"16 bits", "-screen 0 800x600x16", "", 800, 600},
    {"two monitors", "-screen 0 2560x1024x24",
     "xrandr --setmonitor left 1280/338x1024/270+0+0 screen && xrandr --setmonitor right 1280/338x1024/270+1280+0 none",
     2560, 1024},
};

TEST(X11ScreenCaptureTest, GrabsTheWholeRootAsXwdReadsItWithAndWithoutSharedMemory) {
  for (const TScreenCase& screen : kScreens) {
    SCOPED_TRACE(screen.Name);
    TXServer server(screen.Screens, false);
    ASSERT_FALSE(server.Display().empty());
    // An empty string leaves the screen undivided.
    if (*screen.Monitors) {
      ASSERT_EQ(server.Run(screen.Monitors), 0);
      // Without this check a division that did not take hold would pass as one more plain screen.
      ASSERT_EQ(server.Output("xrandr --listmonitors | head -1"), "Monitors: 2\n");
    }
    PaintRoot(server, screen.Width, screen.Height);
    // One reference serves all three ways of grabbing, as nothing is drawn between them.
    const TRgbImage expected = XwdOfRoot(server);
    TXcbConnection connection(server.Display().c_str());
    // Which way each of two grabs goes: a segment is made only for the second one unless
    // shared memory is asked for always.
    const struct {
      screen::x11::TSharedMemoryUse Use;
      bool FirstShared, SecondShared;
    } kUses[] = {{screen::x11::smAlways, true, true},
                 {screen::x11::smWhenReused, false, true},
                 {screen::x11::smNever, false, false}};
    for (const auto& use : kUses) {
      SCOPED_TRACE(use.Use);
      // Made anew for each way, so that its first grab really is a first one and smWhenReused
      // starts without a segment.
      TX11ScreenCapture capture(connection, use.Use);
      ASSERT_EQ(capture.ScreenRect(), Bounds(0, 0, screen.Width, screen.Height));
      TBitmap bitmap;
      capture.Grab(capture.ScreenRect(), bitmap);
      // The pixels are the same either way, so only this shows which way the grab went.
      EXPECT_EQ(capture.GrabbedThroughSharedMemory(), use.FirstShared);
      EXPECT_EQ(bitmap.PixelFormat(), formats::pf24bit);
      EXPECT_EQ(FirstDifference(expected, ToRgb(bitmap)), "");
      // A part of odd width, away from the corner.
      const TRect part = Bounds(screen.Width / 3, screen.Height / 4, 301, 7);
      // The bitmap still holds the whole screen, so this also checks that it takes on the smaller
      // size.
      capture.Grab(part, bitmap);
      EXPECT_EQ(capture.GrabbedThroughSharedMemory(), use.SecondShared);
      EXPECT_EQ(FirstDifference(CropPixels(expected, part), ToRgb(bitmap)), "");
    }
  }
}

TEST(X11ScreenCaptureTest, RefusesRectanglesBeyondTheScreenAndGivesEmptyOnesEmpty) {
  TXServer server("-screen 0 320x200x24", false);
  TXcbConnection connection(server.Display().c_str());
  TX11ScreenCapture capture(connection);
  TBitmap bitmap(5, 5);
  // The first starts left of the screen and the second is one column too wide. The third passes
  // only the right edge, 300 + 21 = 321, while its rows end at 195 of 200.
  for (const TRect& outside : {Bounds(-1, 0, 10, 10), Bounds(0, 0, 321, 200), Bounds(300, 190, 21, 5)})
    EXPECT_THROW(capture.Grab(outside, bitmap), screen::x11::EX11Error);
  EXPECT_EQ(bitmap.Width(), 5) << "left as it was";
  // An empty rectangle is no error, and the 5 x 5 picture does not stay behind as if it had been
  // grabbed.
  capture.Grab(TRect{}, bitmap);
  EXPECT_TRUE(bitmap.Empty());
}

// A strip that fails, among others on their way, stops the read with the server's error and
// leaves the connection as good as before.
TEST(X11ScreenCaptureTest, AStripTheServerRefusesStopsTheReadAndTheConnectionCarriesOn) {
  TXServer server("-screen 0 320x200x24", false);
  TXcbConnection connection(server.Display().c_str());
  const xcb_pixmap_t pixmap = xcb_generate_id(connection.Get());
  // The pixmap has the depth of the root, 24, so the root's pixel format fits it. It is never
  // drawn on, as only the error matters here.
  xcb_create_pixmap(connection.Get(), 24, pixmap, connection.Root(), 320, 2000);
  const screen::x11::TServerPixelFormat format = screen::x11::RootPixelFormat(connection);
  TBitmap bitmap(320, 3000);
  // The strips below the pixmap's 2000 rows are refused.
  EXPECT_EQ(ErrorOf([&] { screen::x11::ReadDrawable(connection, format, pixmap, Bounds(0, 0, 320, 3000), bitmap); }),
            "The X server refused the request GetImage (error 8)");
  xcb_free_pixmap(connection.Get(), pixmap);
  // Without shared memory the picture comes over the connection itself, where answers left from
  // the refused read would be in the way.
  TX11ScreenCapture capture(connection, screen::x11::smNever);
  capture.Grab(Bounds(0, 0, 320, 200), bitmap);
  // A match over the whole screen shows that the replies still belong to the requests they are
  // taken for.
  EXPECT_EQ(FirstDifference(XwdOfRoot(server), ToRgb(bitmap)), "");
}

TEST(X11ScreenCaptureTest, SaysClearlyWhenThereIsNoDisplay) {
  // An empty name and a name that nothing answers to get different messages, and the second
  // repeats the name that was tried.
  const std::string unset = ErrorOf([] { TXcbConnection connection(""); });
  EXPECT_EQ(unset, "Screen capture needs an X11 session: no X11 display is set (DISPLAY).");
  const std::string absent = ErrorOf([] { TXcbConnection connection(":4095"); });
  EXPECT_EQ(absent, "Screen capture needs an X11 session: the X11 display ':4095' does not answer.");
  // The text alone would not show a change in the exception's type.
  EXPECT_THROW(TXcbConnection(":4095"), screen::ENoDesktopToCapture);
}

// One server with openbox for the tests of windows and cursors.
class X11DesktopTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new TXServer("-screen 0 1024x768x24", true);
    connection_ = new TXcbConnection(server_->Display().c_str());
  }
  static void TearDownTestSuite() {
    // The connection is closed while its server still runs.
    delete connection_;
    delete server_;
  }
  // A new capture for each test keeps one capture's state from reaching the next. Windows and
  // cursors are on the shared server, so each test has to clear away its own.
  void SetUp() override { capture_ = std::make_unique<TX11ScreenCapture>(*connection_); }

  static TXServer* server_;
  static TXcbConnection* connection_;
  std::unique_ptr<TX11ScreenCapture> capture_;
};

TXServer* X11DesktopTest::server_ = nullptr;
TXcbConnection* X11DesktopTest::connection_ = nullptr;

TEST_F(X11DesktopTest, TheActiveWindowHasItsFrameAndItsClientArea) {
  TTestWindow window(*connection_, Bounds(100, 120, 300, 200), 0x3366CC);
  ASSERT_TRUE(window.Activate());
  const std::optional<TRect> frame = capture_->ForegroundWindow(screen::waFrame);
  const std::optional<TRect> client = capture_->ForegroundWindow(screen::waClient);
  ASSERT_TRUE(frame && client);
  EXPECT_EQ(*frame, TopLevelRect(*connection_, window.Id())) << "the window manager's frame";
  EXPECT_GT(frame->Width(), client->Width());
  EXPECT_GT(frame->Height(), client->Height()) << "the title bar";
  EXPECT_EQ(client->Width(), 300);
  EXPECT_EQ(client->Height(), 200);
  // Being larger does not yet mean that the frame surrounds the client area, so each edge is
  // compared too.
  EXPECT_TRUE(frame->Left <= client->Left && frame->Top <= client->Top && client->Right <= frame->Right &&
              client->Bottom <= frame->Bottom);

  TBitmap screen, framed, inside;
  // The three grabs are taken while the window stays as it is, so the frame's pixels must equal
  // the same part of the whole screen.
  capture_->Grab(capture_->ScreenRect(), screen);
  capture_->Grab(*frame, framed);
  capture_->Grab(*client, inside);
  EXPECT_EQ(FirstDifference(CropPixels(ToRgb(screen), *frame), ToRgb(framed)), "");
  TRgbImage blue{300, 200, {}};
  // The window is filled with 0x3366CC, so its client area must be 300 * 200 = 60000 pixels of
  // that colour. A rectangle that is slightly off would take in other pixels.
  for (int i = 0; i < 300 * 200; ++i) blue.Rgb.insert(blue.Rgb.end(), {0x33, 0x66, 0xCC});
  EXPECT_EQ(FirstDifference(blue, ToRgb(inside)), "");
}

TEST_F(X11DesktopTest, AWindowPartlyOffTheScreenIsClippedToIt) {
  // This reaches past two edges: it starts 60 columns left of the screen, and its rows would end
  // at 650 + 200 = 850, below 768.
  TTestWindow window(*connection_, Bounds(-60, 650, 300, 200), 0x00FF00);
  ASSERT_TRUE(window.Activate());
  const TRect whole = TopLevelRect(*connection_, window.Id());
  // If the window manager had moved the window onto the screen, nothing would need clipping and
  // the checks below would prove nothing.
  ASSERT_LT(whole.Left, 0) << "the window manager kept the window where it was asked";
  ASSERT_GT(whole.Bottom, 768);
  // Only the edges outside the screen move, to 0 and 768; the top and the right stay where the
  // frame has them.
  EXPECT_EQ(capture_->ForegroundWindow(screen::waFrame), formats::Rect(0, whole.Top, whole.Right, 768));
  const std::optional<TRect> client = capture_->ForegroundWindow(screen::waClient);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->Left, 0);
  EXPECT_EQ(client->Bottom, 768);
}

TEST_F(X11DesktopTest, NoWindowInTheForegroundGivesNone) {
  {
    // The inner block ends the window's life before the checks that follow.
    TTestWindow window(*connection_, Bounds(10, 10, 50, 50), 0xFFFFFF);
    ASSERT_TRUE(window.Activate());
  }
  // Gone; openbox keeps the focus on a window of its own that no one would capture.
  EXPECT_TRUE(WaitUntil([&] { return !capture_->ForegroundWindow(screen::waFrame); }));
  // Asked once without waiting, as the wait above has already seen the window go.
  EXPECT_EQ(capture_->ForegroundWindow(screen::waClient), std::nullopt);
}

TEST_F(X11DesktopTest, TheCursorComesWithItsHotspotUnlessItIsBlank) {
  TTestWindow window(*connection_, Bounds(150, 100, 200, 200), 0x808080);
  const xcb_cursor_t red = MakeSquareCursor(*connection_, 8, 2, 3, 255, 0, 0);
  const xcb_cursor_t blank = MakeSquareCursor(*connection_, 8, 2, 3, 255, 0, 0, true);
  window.SetCursor(red);
  // The window manager decides where the client area ends up, so the pointer's target is worked
  // out from its real place.
  const formats::TRect inside = screen::x11::TX11Windows(*connection_).ClientRect(window.Id());
  // With no source window named, the pointer moves wherever it was before. The target, 50 across
  // and 40 down, is well inside the 200 x 200 client area, where the red cursor applies.
  xcb_warp_pointer(connection_->Get(), XCB_NONE, connection_->Root(), 0, 0, 0, 0,
                   static_cast<int16_t>(inside.Left + 50), static_cast<int16_t>(inside.Top + 40));
  // xcb queues requests without waiting for them, so the move is synced before the cursor is read.
  connection_->Sync();
  const std::optional<screen::TCursorImage> cursor = capture_->Cursor();
  ASSERT_TRUE(cursor);
  // The position is the point the cursor marks, not the corner of its image, which lies 2 to the
  // left and 3 above.
  EXPECT_EQ(cursor->Position, (formats::TPoint{inside.Left + 50, inside.Top + 40}));
  EXPECT_EQ(cursor->Hotspot, (formats::TPoint{2, 3}));
  EXPECT_EQ(cursor->Width, 8);
  EXPECT_EQ(cursor->Height, 8);
  // Each pixel is opaque red, with alpha in the top byte.
  EXPECT_TRUE(std::all_of(cursor->Argb.begin(), cursor->Argb.end(), [](uint32_t p) { return p == 0xFFFF0000; }));

  window.SetCursor(blank);
  EXPECT_EQ(capture_->Cursor(), std::nullopt) << "a blank cursor is a hidden one";
  xcb_free_cursor(connection_->Get(), red);
  xcb_free_cursor(connection_->Get(), blank);
}

TEST(X11ScreenCaptureWithoutWindowManagerTest, TheForegroundWindowIsTheOneWithTheFocus) {
  TXServer server("-screen 0 640x480x24", false);
  TXcbConnection connection(server.Display().c_str());
  TX11ScreenCapture capture(connection);
  EXPECT_EQ(capture.ForegroundWindow(screen::waFrame), std::nullopt) << "the focus follows the pointer";
  TTestWindow window(connection, Bounds(40, 30, 200, 100), 0xFF0000);
  // No window manager runs here to act on a request for activation, so the focus is set directly.
  xcb_set_input_focus(connection.Get(), XCB_INPUT_FOCUS_PARENT, window.Id(), XCB_CURRENT_TIME);
  connection.Sync();
  // Nothing puts a frame around the window here, so the frame and the client area are both the
  // rectangle it was created with.
  EXPECT_EQ(capture.ForegroundWindow(screen::waFrame), Bounds(40, 30, 200, 100));
  EXPECT_EQ(capture.ForegroundWindow(screen::waClient), Bounds(40, 30, 200, 100));
}

}  // namespace
}  // namespace kolbrix::test
