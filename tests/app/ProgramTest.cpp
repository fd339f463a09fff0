/*
 * Runs the built program as a separate process and watches it from outside, through X tools,
 * screenshots, exit codes and printed text; one test calls the argument parser directly. The tests
 * with a window start program_, then call MainWindowId(), which waits for the window and also
 * fills size_. Screen positions are worked out from WindowOrigin() and size_, so both must be read
 * before the mouse is moved or a pixel is looked up. The client area is 706 high, which makes
 * size_.height() - 706 the height of the menu bar.
 */
#include <QProcess>
#include <QRegularExpression>

#include "AppTestSupport.h"
#include "app/ProgramArguments.h"

namespace kolbrix::test {
namespace {

// The real program, started as a user starts it.
class ProgramTest : public testing::Test {
 protected:
  void TearDown() override {
    // A failed ASSERT can leave the program running. It is killed and waited for, so that its
    // window is gone before the next test looks for one with the same title.
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished();
    }
  }

  // The X window id of the program's main window, once it is mapped.
  std::string MainWindowId() {
    std::string id;
    WaitFor(
        [&] {
          const std::string tree = Output("xwininfo -root -tree 2>/dev/null");
          // The inner parentheses around "kolbrix" form group 2, so the width and height are
          // groups 3 and 4.
          const QRegularExpression line(
              R"re((0x[0-9a-f]+) "KOLBRIX \(Version 1\.1\)": \(("kolbrix") "KOLBRIX 1\.1"\)\s+(\d+)x(\d+))re");
          const auto match = line.match(QString::fromStdString(tree));
          if (match.hasMatch()) {
            id = match.captured(1).toStdString();
            size_ = QSize(match.captured(3).toInt(), match.captured(4).toInt());
          }
          // A matching window is not enough: the wait goes on until it is 1008 wide, because it
          // may be listed before it has its final size. On a timeout the id is returned all the
          // same if one was found, and it is empty only if no line ever matched.
          return !id.empty() && size_.width() == 1008;
        },
        10000);
    return id;
  }

  QProcess program_;
  // The last size seen by MainWindowId(), menu bar included; not meaningful before that call.
  QSize size_;
};

TEST_F(ProgramTest, StartsWithItsMainWindowAndEndsThroughTheCloseBoxWithoutAQuestion) {
  if (!HaveCommand("xwininfo") || !HaveCommand("xdotool")) GTEST_SKIP() << "x11-utils or xdotool missing";
  program_.start(KOLBRIX_PROGRAM, {});
  ASSERT_TRUE(program_.waitForStarted());
  const std::string id = MainWindowId();
  ASSERT_FALSE(id.empty()) << "no main window";
  EXPECT_EQ(size_.width(), 1008);
  // A menu bar 22 pixels high, for example, gives 728.
  EXPECT_GT(size_.height(), 706) << "the client area and the menu bar";
  // The window manager's close action, as the close box sends it.
  ASSERT_EQ(test::Run("xdotool windowactivate --sync " + id + " key --clearmodifiers alt+F4"), 0);
  // A question on closing would keep the process alive, so it shows up here as a timeout.
  ASSERT_TRUE(program_.waitForFinished(10000)) << "the program asked something or did not end";
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
}

// The absolute place of a window's top-left corner, as xwininfo reports it.
QPoint WindowOrigin(const std::string& id) {
  const QString info = QString::fromStdString(Output("xwininfo -id " + id));
  // A label that is not found gives an empty capture, which toInt() turns into 0, so a window that
  // has gone yields the point (0, 0). The optional minus sign allows for windows partly off the
  // screen.
  const auto number = [&](const char* label) {
    return QRegularExpression(QString(label) + R"(:\s+(-?\d+))").match(info).captured(1).toInt();
  };
  return {number("Absolute upper-left X"), number("Absolute upper-left Y")};
}

// xdotool prints an id for each visible window with exactly this name, so empty output means that
// no overlay is shown.
bool OverlayShows() { return !Output("xdotool search --onlyvisible --name '^Capture$' 2>/dev/null").empty(); }

TEST_F(ProgramTest, TheRegionOverlayShowsTheDesktopWithoutTheMainWindowAndARightClickClosesIt) {
  // Gives the desktop a known flat colour, whose bytes 5a, 3f and 1c are looked for in the
  // screenshot below.
  ASSERT_EQ(test::Run("xsetroot -solid '#5a3f1c'"), 0);
  program_.start(KOLBRIX_PROGRAM, {});
  ASSERT_TRUE(program_.waitForStarted());
  const std::string id = MainWindowId();
  ASSERT_FALSE(id.empty()) << "no main window";
  // The toolbar picture of the region capture, 26 pixels apart from the others, below the menu bar.
  // A program still starting on a busy machine may move its window or miss the first click.
  QPoint origin;
  bool shown = false;
  // The origin is read anew on each try because the window may have moved. The loop ends as soon
  // as the overlay shows, so no further click lands on the overlay itself.
  for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
    origin = WindowOrigin(id);
    // With a window 728 high the menu bar takes 22, so the click goes to the origin plus (305,
    // 37).
    const QPoint picture = origin + QPoint(294 + 11, size_.height() - 706 + 4 + 11);
    ASSERT_EQ(
        test::Run("xdotool mousemove " + std::to_string(picture.x()) + " " + std::to_string(picture.y()) + " click 1"),
        0);
    shown = WaitFor(OverlayShows, 3000);
  }
  ASSERT_TRUE(shown) << "no overlay";
  const std::string shot = TempPath("overlay.xwd");
  // Repeated because the first screenshots may be taken before the overlay has been drawn.
  ASSERT_TRUE(WaitFor([&] {
    test::Run("xwd -root -silent -out " + shot);
    const TRgbImage screen = DecodeWithImageMagick(shot, "-strip");
    // Row times screen width plus column, times 3 bytes a pixel. For an origin of (100, 50), a
    // window 728 high and a screen 1280 wide: (414 * 1280 + 604) * 3 = 1591572.
    const size_t centre = (static_cast<size_t>(origin.y() + size_.height() / 2) * screen.Width + origin.x() + 504) * 3;
    // The size is tested first, so an empty or short image counts as not ready and is not read
    // past its end.
    return screen.Rgb.size() > centre && screen.Rgb[centre] == 0x5a && screen.Rgb[centre + 1] == 0x3f &&
           screen.Rgb[centre + 2] == 0x1c;
  })) << "the overlay shows the desktop where the main window is";
  ASSERT_EQ(test::Run("xdotool click 3"), 0);
  EXPECT_TRUE(WaitFor([] { return !OverlayShows(); })) << "a right click closes the overlay";
  EXPECT_EQ(program_.state(), QProcess::Running);
}

TEST_F(ProgramTest, AFileNamedOnTheCommandLineOpensAtStart) {
  const std::string file = MakePicture("depart.bmp", "-size 300x200 xc:'rgb(30,160,90)' bmp3:");
  // The file is named without a folder on the command line, so the program has to start in the
  // folder that holds it.
  program_.setWorkingDirectory(QString::fromStdString(TempDir()));
  program_.start(KOLBRIX_PROGRAM, {QStringLiteral("depart.bmp")});
  ASSERT_TRUE(program_.waitForStarted());
  const std::string id = MainWindowId();
  ASSERT_FALSE(id.empty()) << "no main window";
  const std::string shot = TempPath("depart.xwd");
  EXPECT_TRUE(WaitFor(
      [&] {
        // The view's centre, below the menu bar, shows the picture; the window may still be moving
        // to its place.
        const QPoint centre = WindowOrigin(id) + QPoint(18 + 486, size_.height() - 706 + 48 + 312);
        test::Run("xwd -root -silent -out " + shot);
        const TRgbImage screen = DecodeWithImageMagick(shot, "-strip");
        // The picture is one flat colour, so a single pixel inside it is enough. With a menu bar
        // of 22, the point looked at is the window's origin plus (504, 382).
        const size_t at = (static_cast<size_t>(centre.y()) * screen.Width + centre.x()) * 3;
        return screen.Rgb.size() > at && screen.Rgb[at] == 30 && screen.Rgb[at + 1] == 160 && screen.Rgb[at + 2] == 90;
      },
      10000))
      << "the picture is shown";
}

// Without any display, where the toolkit could not even start.
TEST(ProgramUsageTest, HelpAndMistakesAreAnsweredWithoutADisplay) {
  // Both display variables are removed and the xcb platform is forced, so a run that went on to
  // start the toolkit would fail and not fall back on another display.
  const std::string program = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + std::string(KOLBRIX_PROGRAM);
  // The status of a pipeline is that of its last command, here grep. These lines therefore check
  // the text, and the exit code 2 for mistakes needs runs without a pipe.
  EXPECT_EQ(test::Run(program + " --help | grep -q 'Usage: kolbrix \\[FILE\\]'"), 0);
  EXPECT_EQ(test::Run(program + " -style Fusion -h >/dev/null"), 0);
  EXPECT_EQ(test::Run(program + " a.bmp b.bmp 2>/dev/null"), 2);
  EXPECT_EQ(test::Run(program + " --frobnicate 2>&1 | grep -q '^kolbrix: unknown option --frobnicate$'"), 0);
  EXPECT_EQ(test::Run(program + " --frobnicate 2>&1 | tail -1 | grep -qx \"Try 'kolbrix --help'.\""), 0);
  EXPECT_EQ(test::Run(program + " --frobnicate 2>/dev/null"), 2);
  // In French when the locale says so.
  const std::string french = "env -u LANGUAGE -u LC_ALL LANG=fr_FR.UTF-8 " + program;
  EXPECT_EQ(test::Run(french + " --frobnicate 2>&1 | head -1 | grep -qx 'kolbrix: option inconnue --frobnicate'"), 0);
  EXPECT_EQ(test::Run(french + " --help | grep -q '^Utilisation : kolbrix \\[FILE\\]'"), 0);
  EXPECT_EQ(test::Run(program + " photo.bmp --version | head -1 | grep -qx 'kolbrix 1.1'"), 0);
  EXPECT_EQ(test::Run(program + " --version | grep -q '^Qt 6\\.'"), 0);
}

TEST(ProgramArgumentsTest, LeavesTheToolkitItsOptionsAndTakesOneFile) {
  struct TCase {
    std::vector<const char*> Arguments;
    bool Help;
    std::string Error;
    std::string File;
  };
  // A toolkit option may take the next word as its value: in "-display :3 photo.bmp" the parser
  // must skip two words and keep the third as the file. After "--" a leading dash is part of a
  // file name. With two files the first stays in File beside the error.
  const TCase cases[] = {
      {{}, false, "", ""},
      {{"photo.bmp"}, false, "", "photo.bmp"},
      {{"-display", ":3", "photo.bmp"}, false, "", "photo.bmp"},
      {{"--platform=xcb", "-reverse", "photo.bmp"}, false, "", "photo.bmp"},
      {{"--", "-photo.bmp"}, false, "", "-photo.bmp"},
      {{"photo.bmp", "--help"}, true, "", ""},
      // In French: the test program has started the windows, which speak French.
      {{"-x"}, false, "option inconnue -x", ""},
      {{"a.bmp", "b.bmp"}, false, "un FILE au plus", "a.bmp"},
  };
  for (const TCase& c : cases) {
    // The parser expects the program's name in front, as main() receives it, so the case without
    // arguments passes a count of 1.
    std::vector<const char*> argv = {"kolbrix"};
    argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
    const app::TProgramArguments parsed = app::ParseProgramArguments(static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(nothing)");
    EXPECT_EQ(parsed.Help, c.Help);
    EXPECT_EQ(parsed.Error, c.Error);
    // With Help set the value of File is left open, so it is not compared.
    if (!c.Help) {
      EXPECT_EQ(parsed.File, c.File);
    }
  }
}

}  // namespace
}  // namespace kolbrix::test
