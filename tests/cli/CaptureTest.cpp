/*
 * Runs the capture program as a child process and checks its exit status, its printed text and the
 * pixels it writes. A test that needs a screen starts a TXServer of its own and puts its display
 * name, as a DISPLAY setting, in front of the command that Capture runs. Expected pixels come from
 * xwd's dump of the root window or from a second capture of the same unchanged screen, decoded by
 * ImageMagick. Status 1 means that a well-formed command failed, status 2 that the command line
 * itself was refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screen/x11/X11Windows.h"
#include "support/CaptureRun.h"
#include "support/TestSupport.h"
#include "support/XServer.h"
#include "support/XTestWindow.h"

namespace kolbrix::test {
namespace {

using formats::Bounds;
using formats::TRect;

TEST(CaptureTest, WritesTheScreenTheActiveWindowOrItsClientAreaWithOrWithoutTheCursor) {
  TXServer server("-screen 0 800x600x24", true);
  ASSERT_FALSE(server.Display().empty());
  screen::x11::TXcbConnection connection(server.Display().c_str());
  // The fill colour 0x2080C0 is red 0x20, green 0x80, blue 0xC0; the check beside the cursor below
  // looks for these three bytes.
  TTestWindow window(connection, Bounds(150, 100, 240, 160), 0x2080C0);
  ASSERT_TRUE(window.Activate());
  // The hotspot is at (1, 2) within the cursor, so its top left corner lies one pixel left of the
  // pointer and two above it.
  const xcb_cursor_t red = MakeSquareCursor(connection, 6, 1, 2, 255, 0, 0);
  window.SetCursor(red);
  const TRect client = screen::x11::TX11Windows(connection).ClientRect(window.Id());
  const TRect frame = TopLevelRect(connection, window.Id());
  // A point inside the client area is also inside the frame and the screen, so the cursor has to
  // show up in all three modes.
  const formats::TPoint pointer{client.Left + 30, client.Top + 20};
  xcb_warp_pointer(connection.Get(), XCB_NONE, connection.Root(), 0, 0, 0, 0, static_cast<int16_t>(pointer.X),
                   static_cast<int16_t>(pointer.Y));
  // xcb queues requests on the client's side. The programs started below are other X clients, so
  // the cursor and the pointer's new place must have reached the server before they look.
  connection.Sync();

  // One dump serves as the reference for every mode, so the window must not move or change until
  // the test ends. It holds no pointer, which is why the captures without --cursor must equal it.
  const std::string xwd = TempPath("root.xwd");
  ASSERT_EQ(server.Run("xwd -root -silent -out " + xwd), 0);
  const TRgbImage root = DecodeWithImageMagick(xwd, "-strip");
  const std::string environment = "DISPLAY=" + server.Display();
  struct TModeCase {
    const char* Mode;
    const char* Output;
    TRect Area;
  };
  // Each mode writes another file type, so that three writers are covered as well. Area is the
  // captured rectangle in root coordinates.
  const TModeCase modes[] = {
      {"screen", "screen.png", Bounds(0, 0, 800, 600)},
      {"window", "window.bmp", frame},
      {"client", "client.tif", client},
  };
  for (const TModeCase& mode : modes) {
    SCOPED_TRACE(mode.Mode);
    const std::string output = TempPath(mode.Output);
    const TCaptureRun plain = Capture(environment, std::string(mode.Mode) + " " + output);
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_EQ(plain.Out + plain.Err, "") << "nothing printed on success";
    EXPECT_EQ(FirstDifference(CropPixels(root, mode.Area), DecodeWithImageMagick(output)), "");

    // This capture replaces the plain one under the same name, so the plain file has to be
    // compared before it.
    const TCaptureRun withCursor = Capture(environment, "--cursor " + std::string(mode.Mode) + " " + output);
    ASSERT_EQ(withCursor.Status, 0) << withCursor.Err;
    const TRgbImage drawn = DecodeWithImageMagick(output);
    // The pointer is known in root coordinates and the picture starts at the area's corner. In
    // client mode this gives (30, 20), in screen mode the root position itself.
    const int x = pointer.X - mode.Area.Left, y = pointer.Y - mode.Area.Top;
    EXPECT_EQ(RgbAt(drawn, x, y), (std::vector<uint8_t>{255, 0, 0})) << "the hotspot";
    EXPECT_EQ(RgbAt(drawn, x - 1, y - 2), (std::vector<uint8_t>{255, 0, 0})) << "the cursor's corner";
    // One pixel left of the cursor's corner, which in client mode is (28, 18), still inside the
    // window: the window's own colour must be untouched there.
    EXPECT_EQ(RgbAt(drawn, x - 2, y - 2), (std::vector<uint8_t>{0x20, 0x80, 0xC0})) << "beside the cursor";
  }

  // A part of the window, and a part that reaches beyond it.
  const std::string part = TempPath("part.png");
  // The offsets of --geometry count from the corner of the captured area, not of the screen:
  // +10+20 in client mode is client.Left + 10, client.Top + 20 in the dump.
  ASSERT_EQ(Capture(environment, "client --geometry 50x40+10+20 " + part).Status, 0);
  EXPECT_EQ(
      FirstDifference(CropPixels(root, Bounds(client.Left + 10, client.Top + 20, 50, 40)), DecodeWithImageMagick(part)),
      "");
  ASSERT_EQ(Capture(environment, "screen --geometry 100x100+750+580 " + part).Status, 0);
  // On a screen of 800x600 the request 100x100+750+580 is cut to the 50x20 pixels that exist, and
  // is no error.
  EXPECT_EQ(FirstDifference(CropPixels(root, formats::Rect(750, 580, 800, 600)), DecodeWithImageMagick(part)), "");
  // As wide as an int reaches, through the backend KOLBRIX_CAPTURE names.
  ASSERT_EQ(Capture("KOLBRIX_CAPTURE=x11 " + environment, "screen --geometry 2147483647x10+790+0 " + part).Status, 0);
  // 790 + 2147483647 does not fit an int. The right edge must still end up at 800, which leaves
  // 10x10 pixels.
  EXPECT_EQ(FirstDifference(CropPixels(root, formats::Rect(790, 0, 800, 10)), DecodeWithImageMagick(part)), "");
  xcb_free_cursor(connection.Get(), red);
}

TEST(CaptureTest, FailuresExitWithOneAndSayWhy) {
  const std::string output = TempPath("failed.png");
  // Environment is put before the command, so it may be a variable setting or a whole command such
  // as env. Message is everything expected on standard error, to the last newline.
  struct TFailure {
    std::string Environment;
    std::string Arguments;
    std::string Message;
  };
  // No window is opened on this server, so the window mode finds none in the foreground.
  TXServer server("-screen 0 320x200x24", true);
  const std::string display = "DISPLAY=" + server.Display();
  // Column 320 is the first one past a screen 320 wide, so nothing is left to capture. 2147483600
  // + 100 passes the largest int by 53 and must be refused too, not wrap round to a place on the
  // screen.
  const TFailure failures[] = {
      {"env -u DISPLAY", "screen " + output,
       output + ": Screen capture needs an X11 session: no X11 display is set (DISPLAY).\n"},
      {"DISPLAY=:4095", "screen " + output,
       output + ": Screen capture needs an X11 session: the X11 display ':4095' does not answer.\n"},
      {display, "window " + output, output + ": no window is in the foreground\n"},
      {display, "screen --geometry 10x10+320+0 " + output, output + ": --geometry lies outside the captured area\n"},
      {display, "screen --geometry 100x100+2147483600+0 " + output,
       output + ": --geometry lies outside the captured area\n"},
      {"KOLBRIX_CAPTURE=gdi " + display, "screen " + output,
       output + ": KOLBRIX_CAPTURE names an unknown screen capture: 'gdi' (known: wlroots, portal, x11).\n"},
  };
  for (const TFailure& failure : failures) {
    const TCaptureRun run = Capture(failure.Environment, failure.Arguments);
    EXPECT_EQ(run.Status, 1) << failure.Arguments;
    EXPECT_EQ(run.Err, failure.Message);
    // The cases share one output name, so a file left by any of them would show here.
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  // The folder is checked before an hour's delay.
  const std::string nowhere = TempPath("no-such-folder/shot.png");
  // timeout ends a program that is still waiting after 60 seconds and then returns 124. Status 1
  // therefore proves that the delay had not begun.
  const TCaptureRun unwritable = Capture(display + " timeout 60", "--delay 3600000 screen " + nowhere);
  EXPECT_EQ(unwritable.Status, 1);
  EXPECT_EQ(unwritable.Err, nowhere + ": no such folder: " + TempPath("no-such-folder") + "\n");
}

TEST(CaptureTest, UsageErrorsExitWithTwo) {
  const std::string output = TempPath("usage.png");
  // The numbers sit at the edges of what an int holds: 4294967396 is 2^32 + 100 and would pass as
  // 100 if cut to 32 bits, and 2147483648 is one more than the largest int.
  const std::string usages[] = {
      "",
      "screen",
      "desktop " + output,
      "screen " + output + " extra",
      "screen " + TempPath("shot.xyz"),
      "--delay -1 screen " + output,
      "--delay soon screen " + output,
      "--geometry 10x10 screen " + output,
      "--geometry 0x10+0+0 screen " + output,
      "--geometry 10x10-5+0 screen " + output,
      "--geometry 4294967396x100+0+0 screen " + output,
      "--geometry 10x10+2147483648+0 screen " + output,
      "--geometry 10x+10+0+0 screen " + output,
      "--geometry 10x10+0+0+ screen " + output,
      "--zoom screen " + output,
  };
  for (const std::string& arguments : usages) {
    // Without a display a valid command would fail with status 1, so status 2 shows that the
    // arguments are judged before the screen is opened.
    const TCaptureRun run = Capture("env -u DISPLAY", arguments);
    EXPECT_EQ(run.Status, 2) << arguments;
    EXPECT_TRUE(run.Err.starts_with("kolbrix-capture: ")) << arguments << ": " << run.Err;
    EXPECT_TRUE(run.Err.ends_with("\nTry 'kolbrix-capture --help'.\n")) << arguments << ": " << run.Err;
  }
}

// Command lines as people type them, with the exit status and the first line they print.
TEST(CaptureTest, TakesOptionsAsGnuToolsDo) {
  TXServer server("-screen 0 320x200x24", true);
  const std::string display = "DISPLAY=" + server.Display(), folder = TempPath("gnu-capture");
  std::filesystem::create_directory(folder);
  // Each entry holds the arguments, the status and the first line printed, which is empty for a
  // silent success. Help wins over a mistake beside it: --zoom alone is a usage error, --zoom -h
  // prints the usage.
  const std::pair<std::string, std::pair<int, std::string>> kCommands[] = {
      {"screen " + folder + "/a.png --delay=0.2s", {0, ""}},
      {"-d 100ms --cursor screen -g10x20+5+5 " + folder + "/b.png", {0, ""}},
      {"screen -q 5 " + folder + "/coarse.jpg", {0, ""}},
      {"screen " + folder + "/fine.jpg", {0, ""}},
      {"screen -- " + folder + "/c.png", {0, ""}},
      {"screen -f bmp " + folder + "/named.png",
       {2,
        "kolbrix-capture: --format chooses the writer of - as OUTPUT; "
        "name the file with its extension instead"}},
      {"--version", {0, "kolbrix-capture 1.1"}},
      {"screen out.png --help", {0, "Usage:"}},
      {"--zoom -h", {0, "Usage:"}},
      {"--delay 5h screen out.png", {2, "kolbrix-capture: --delay must be a time of 0 to 60m"}},
      {"--delay 61m screen out.png", {2, "kolbrix-capture: --delay must be a time of 0 to 60m"}},
      {"--quality 0 screen out.jpg", {2, "kolbrix-capture: --quality must be 1 to 100"}},
      {"--clipboard screen out.png", {2, "kolbrix-capture: --clipboard takes a mode and no OUTPUT"}},
      {"--cursr screen out.png", {2, "kolbrix-capture: unrecognized option '--cursr'; did you mean '--cursor'?"}},
  };
  for (const auto& [arguments, expected] : kCommands) {
    const TCaptureRun run = Capture(display, arguments);
    // Help and version go to standard output, errors to standard error. Whichever has text is
    // compared.
    const std::string shown = run.Out.empty() ? run.Err : run.Out;
    EXPECT_EQ(run.Status, expected.first) << arguments << ": " << run.Err;
    EXPECT_EQ(shown.substr(0, shown.find('\n')), expected.second) << arguments;
  }
  EXPECT_EQ(DecodeWithImageMagick(folder + "/b.png").Width, 10);
  EXPECT_EQ(DecodeWithImageMagick(folder + "/b.png").Height, 20);
  // Both files show the same screen, so only the quality, 5 against the default, can make the
  // first one smaller.
  EXPECT_LT(std::filesystem::file_size(folder + "/coarse.jpg"), std::filesystem::file_size(folder + "/fine.jpg"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/c.png"));
  // "-" is standard output, as PNG unless --format names another writer.
  const TCaptureRun png = Capture(display, "screen -g 8x6+0+0 -"), bmp = Capture(display, "-f bmp -g 8x6+0+0 screen -");
  // Out holds the raw bytes of the picture, zero bytes included, so it is copied by its range and
  // not as a C string.
  WriteFile(folder + "/piped.png", std::vector<uint8_t>(png.Out.begin(), png.Out.end()));
  WriteFile(folder + "/piped.bmp", std::vector<uint8_t>(bmp.Out.begin(), bmp.Out.end()));
  EXPECT_EQ(DecodeWithImageMagick(folder + "/piped.png").Width, 8);
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(folder + "/piped.png"), DecodeWithImageMagick(folder + "/piped.bmp")),
            "");
}

// --clipboard returns at once and leaves a process serving the capture as PNG, as xclip reads it,
// until another program takes the clipboard.
TEST(CaptureTest, PutsTheCaptureOnTheClipboard) {
  TXServer server("-screen 0 320x200x24", true);
  const std::string display = "DISPLAY=" + server.Display(), file = TempPath("clipboard-file.png");
  // The same area is first saved to a file, which gives the pixels the pasted picture must have.
  ASSERT_EQ(Capture(display, "-g 40x30+5+5 screen " + file).Status, 0);
  const TCaptureRun offered = Capture(display, "--clipboard -g 40x30+5+5 screen");
  ASSERT_EQ(offered.Status, 0) << offered.Err;
  EXPECT_EQ(offered.Out + offered.Err, "");
  const std::string xclip = display + " xclip -selection clipboard -o";
  // TARGETS asks the clipboard's owner which formats it offers. The exact answer shows that PNG is
  // the only picture format among them.
  EXPECT_EQ(Output(xclip + " -t TARGETS"), "TARGETS\nimage/png\n");
  const std::string pasted = TempPath("clipboard-pasted.png");
  // The helper is written test::Run inside a TEST because the plain name would find the member Run
  // of testing::Test.
  ASSERT_EQ(test::Run(xclip + " -t image/png > " + pasted), 0);
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(pasted), DecodeWithImageMagick(file)), "");

  // An X selection has one owner at a time, so this second xclip takes it from the process that
  // serves the capture.
  ASSERT_EQ(test::Run("echo taken | " + display + " xclip -selection clipboard -i"), 0);
  EXPECT_EQ(Output(xclip), "taken\n");
}

}  // namespace
}  // namespace kolbrix::test
