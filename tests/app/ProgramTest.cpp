#include <QProcess>
#include <QRegularExpression>

#include "AppTestSupport.h"

namespace kolbrix::test {
namespace {

// The real program, started as a user starts it.
class ProgramTest : public testing::Test {
 protected:
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished();
    }
  }

  // The X window id of the program's main window, once it is mapped.
  std::string MainWindowId() {
    std::string id;
    WaitFor([&] {
      const std::string tree = Output("xwininfo -root -tree 2>/dev/null");
      const QRegularExpression line(R"re((0x[0-9a-f]+) "KOLBRIX \(Version 1\.1\)": \(("kolbrix") "KOLBRIX 1\.1"\)\s+(\d+)x(\d+))re");
      const auto match = line.match(QString::fromStdString(tree));
      if (match.hasMatch()) {
        id = match.captured(1).toStdString();
        size_ = QSize(match.captured(3).toInt(), match.captured(4).toInt());
      }
      return !id.empty() && size_.width() == 1008;
    }, 10000);
    return id;
  }

  QProcess program_;
  QSize size_;
};

TEST_F(ProgramTest, StartsWithItsMainWindowAndEndsThroughTheCloseBoxWithoutAQuestion) {
  if (!HaveCommand("xwininfo") || !HaveCommand("xdotool")) GTEST_SKIP() << "x11-utils or xdotool missing";
  program_.start(KOLBRIX_PROGRAM, {});
  ASSERT_TRUE(program_.waitForStarted());
  const std::string id = MainWindowId();
  ASSERT_FALSE(id.empty()) << "no main window";
  EXPECT_EQ(size_.width(), 1008);
  EXPECT_GT(size_.height(), 706) << "the client area and the menu bar";
  // The window manager's close action, as the close box sends it.
  ASSERT_EQ(test::Run("xdotool windowactivate --sync " + id + " key --clearmodifiers alt+F4"), 0);
  ASSERT_TRUE(program_.waitForFinished(10000)) << "the program asked something or did not end";
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
}

}  // namespace
}  // namespace kolbrix::test
