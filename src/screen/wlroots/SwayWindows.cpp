#include "screen/wlroots/SwayWindows.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/core/Exceptions.h"
#include "screen/wlroots/JsonValue.h"

namespace kolbrix::screen::wlroots {

using formats::TRect;
using screen::waClient;

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr size_t kMagicSize = 6;
constexpr uint32_t kGetTree = 4;
// A tree of many thousand windows stays far below.
constexpr uint32_t kMaxReply = 64u << 20;
constexpr int kReplyTimeoutSeconds = 5;

class TSocket {
 public:
  explicit TSocket(int fd) : fd_(fd) {}
  ~TSocket() {
    if (fd_ >= 0) close(fd_);
  }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void NotFound() { throw formats::Exception("la fenêtre active est introuvable dans cette session"); }

void SendAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent <= 0) NotFound();
    bytes += sent;
    size -= static_cast<size_t>(sent);
  }
}

void ReceiveAll(int fd, void* data, size_t size) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t got = recv(fd, bytes, size, 0);
    if (got <= 0) NotFound();
    bytes += got;
    size -= static_cast<size_t>(got);
  }
}

// One request and its reply: the magic, the payload's length and the type (both in this
// machine's byte order), then the payload.
std::string AskSway(const std::string& path, uint32_t type) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) NotFound();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  TSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.Fd() < 0 || connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    NotFound();
  const timeval timeout{kReplyTimeoutSeconds, 0};
  setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  uint8_t header[kMagicSize + 8];
  std::memcpy(header, kMagic, kMagicSize);
  const uint32_t length = 0;
  std::memcpy(header + kMagicSize, &length, 4);
  std::memcpy(header + kMagicSize + 4, &type, 4);
  SendAll(socket.Fd(), header, sizeof header);
  ReceiveAll(socket.Fd(), header, sizeof header);
  uint32_t replyLength = 0;
  std::memcpy(&replyLength, header + kMagicSize, 4);
  if (std::memcmp(header, kMagic, kMagicSize) != 0 || replyLength > kMaxReply) NotFound();
  std::string reply(replyLength, '\0');
  ReceiveAll(socket.Fd(), reply.data(), reply.size());
  return reply;
}

TRect RectOf(const TJsonValue& rect) {
  return formats::Bounds(static_cast<int>(rect["x"].Number()), static_cast<int>(rect["y"].Number()),
                         static_cast<int>(rect["width"].Number()), static_cast<int>(rect["height"].Number()));
}

// sway's "rect" leaves the title bar out; "deco_rect" is the title bar, "window_rect" the
// content relative to "rect".
TRect WindowArea(const TJsonValue& node, TWindowArea area) {
  const TRect rect = RectOf(node["rect"]);
  if (area == waClient) {
    const TRect content = RectOf(node["window_rect"]);
    return formats::Bounds(rect.Left + content.Left, rect.Top + content.Top, content.Width(), content.Height());
  }
  const int title = RectOf(node["deco_rect"]).Height();
  return formats::Rect(rect.Left, rect.Top - title, rect.Right, rect.Bottom);
}

const TJsonValue* FindFocused(const TJsonValue& node) {
  const std::string& type = node["type"].String();
  if (node["focused"].Bool() && (type == "con" || type == "floating_con")) return &node;
  for (const char* children : {"nodes", "floating_nodes"})
    for (const TJsonValue& child : node[children].Items())
      if (const TJsonValue* found = FindFocused(child)) return found;
  return nullptr;
}

}  // namespace

std::optional<TRect> FocusedWindowInTree(const std::string& tree, TWindowArea area) {
  const TJsonValue root = TJsonValue::Parse(tree);
  const TJsonValue* focused = FindFocused(root);
  if (!focused) return std::nullopt;
  return WindowArea(*focused, area);
}

std::optional<TRect> SwayFocusedWindow(TWindowArea area) {
  const char* socket = std::getenv("SWAYSOCK");
  if (!socket || !*socket) NotFound();
  return FocusedWindowInTree(AskSway(socket, kGetTree), area);
}

}  // namespace kolbrix::screen::wlroots
