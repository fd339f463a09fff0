#include "screen/wlroots/HyprlandWindows.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using formats::Bounds;
using screen::wlroots::ActiveWindowInReply;
using screen::wlroots::HyprlandActiveWindow;

// Hyprland is not packaged in Debian 12: this stand-in serves its request socket at its place in
// a runtime folder of its own, answering each connection's request from a table as Hyprland does,
// then closing it. The process's environment points at it while it lives.
class TFakeHyprland {
 public:
  explicit TFakeHyprland(std::map<std::string, std::string> replies) : replies_(std::move(replies)) {
    runtime_ = TempPath("hypr-runtime");
    // Whatever an earlier run left here goes first, since bind fails on a path that already
    // exists.
    std::filesystem::remove_all(runtime_);
    std::filesystem::create_directories(runtime_ + "/hypr/kolbrix-test");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtime_ + "/hypr/kolbrix-test/.socket.sock";
    // At most one byte less than the array holds is copied into a zeroed address, so the path
    // stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    // The socket already listens when the thread starts, so a client that connects before the
    // first accept waits in the queue instead of being refused.
    server_ = std::thread([this] { Serve(); });
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("HYPRLAND_INSTANCE_SIGNATURE", "kolbrix-test", 1);
  }
  ~TFakeHyprland() {
    // Shutting the listener down makes a waiting accept fail, which ends Serve and lets join
    // return. The descriptor is closed only after the join, so the thread cannot accept on a
    // number that is closed or in use for something else.
    shutdown(listener_, SHUT_RDWR);
    server_.join();
    close(listener_);
    std::filesystem::remove_all(runtime_);
  }

  // Gives a copy made under the lock, as the server thread may still be appending.
  std::vector<std::string> Requests() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    // The close stands in the loop's step, so it also runs after the continue for a client that
    // sent nothing.
    for (int client; (client = accept(listener_, nullptr, nullptr)) >= 0; close(client)) {
      char request[4096];
      const ssize_t got = recv(client, request, sizeof request, 0);
      if (got <= 0) continue;
      const std::string asked(request, static_cast<size_t>(got));
      {
        // Noted before the answer goes out, so a caller that has its answer also finds its request
        // in Requests().
        const std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(asked);
      }
      const auto reply = replies_.find(asked);
      const std::string answer = reply == replies_.end() ? "unknown request" : reply->second;
      // With MSG_NOSIGNAL a client that has already hung up gives an error here, not a SIGPIPE
      // that would end the test process.
      send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
  }

  std::map<std::string, std::string> replies_;
  std::string runtime_;
  int listener_ = -1;
  std::thread server_;
  // Guards requests_ alone: replies_ is filled before the thread starts and is not changed
  // afterwards.
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

constexpr char kActiveWindow[] =
    R"({"address": "0x55d0c0", "mapped": true, "at": [120, 80], "size": [640, 480], "workspace": {"id": 1},
        "floating": false, "class": "foot", "title": "~ \"home\""})";
constexpr char kBorder[] = R"({"option": "general:border_size", "int": 2, "set": false})";

TEST(HyprlandWindowsTest, AsksTheActiveWindowAndGrowsItByTheBorderForTheFrame) {
  TFakeHyprland hyprland({{"j/activewindow", kActiveWindow}, {"j/getoption general:border_size", kBorder}});
  EXPECT_EQ(HyprlandActiveWindow(screen::waClient), Bounds(120, 80, 640, 480));
  // The client area does not depend on the border, so its width is not asked for.
  EXPECT_EQ(hyprland.Requests(), std::vector<std::string>{"j/activewindow"});
  // The border of 2 goes on every side: 120 - 2 = 118, 80 - 2 = 78, 640 + 4 = 644 and 480 + 4 =
  // 484.
  EXPECT_EQ(HyprlandActiveWindow(screen::waFrame), Bounds(118, 78, 644, 484));
  EXPECT_EQ(hyprland.Requests().back(), "j/getoption general:border_size");
}

TEST(HyprlandWindowsTest, ReadsNoWindowFromAnEmptyReplyAndRefusesWhatIsNotOne) {
  EXPECT_EQ(ActiveWindowInReply("{}", 2, screen::waFrame), std::nullopt) << "no active window";
  // JSON that parses but whose position is not a pair of numbers gives no window; text that is not
  // JSON is an error.
  EXPECT_EQ(ActiveWindowInReply(R"({"at": [1, 2, 3], "size": [4, 5]})", 0, screen::waClient), std::nullopt);
  EXPECT_EQ(ActiveWindowInReply(R"({"at": {"x": 1, "y": 2}, "size": [4, 5]})", 0, screen::waClient), std::nullopt);
  EXPECT_EQ(ErrorOf([] { ActiveWindowInReply("unknown request", 0, screen::waClient); }),
            "unreadable JSON answer from the compositor");
}

TEST(HyprlandWindowsTest, SaysWhyWithoutAHyprlandToAsk) {
  const std::string message = "the active window cannot be found in this session (Hyprland does not answer)";
  for (const char* signature : {"", "kolbrix-absent", "../kolbrix-test", "a/b"}) {
    SCOPED_TRACE(signature);
    TFakeHyprland hyprland(std::map<std::string, std::string>{{"j/activewindow", kActiveWindow}});
    setenv("HYPRLAND_INSTANCE_SIGNATURE", signature, 1);
    EXPECT_EQ(ErrorOf([] { HyprlandActiveWindow(screen::waClient); }), message);
    EXPECT_TRUE(hyprland.Requests().empty()) << "nothing asked elsewhere";
  }
}

}  // namespace
}  // namespace kolbrix::test
