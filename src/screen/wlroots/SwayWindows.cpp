/*
 * Finds sway's focused window by asking for the window tree over its IPC socket. SwayFocusedWindow
 * takes the socket path from SWAYSOCK, AskSway sends one request and reads back the JSON, and
 * FocusedWindowInTree parses it, searches for the focused node and turns its rectangles into the
 * area wanted. A failed exchange raises, whereas a tree without a focused window gives none.
 */
#include "screen/wlroots/SwayWindows.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"
#include "screen/wlroots/IpcSocket.h"
#include "screen/wlroots/JsonValue.h"

namespace kolbrix::screen::wlroots {

using formats::TRect;
using screen::waClient;

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr size_t kMagicSize = 6;
constexpr uint32_t kGetTree = 4;
const char* NotFound() { return formats::Tr("the active window cannot be found in this session"); }

// One request and its reply: the magic, the payload's length and the type (both in this
// machine's byte order), then the payload.
std::string AskSway(const std::string& path, uint32_t type) {
  TIpcSocket socket(path, NotFound());
  uint8_t header[kMagicSize + 8];
  std::memcpy(header, kMagic, kMagicSize);
  const uint32_t length = 0;
  std::memcpy(header + kMagicSize, &length, 4);
  std::memcpy(header + kMagicSize + 4, &type, 4);
  // 14 bytes: 6 of magic, 4 of length (zero, as no payload follows) and 4 of type. The reply's
  // header has the same layout and overwrites this one.
  socket.Send(header, sizeof header);
  socket.Receive(header, sizeof header);
  uint32_t replyLength = 0;
  std::memcpy(&replyLength, header + kMagicSize, 4);
  // Checked before the reply is allocated, since a garbled length could ask for almost 4 GiB.
  if (std::memcmp(header, kMagic, kMagicSize) != 0 || replyLength > TIpcSocket::kMaxReply)
    throw formats::Exception(NotFound());
  std::string reply(replyLength, '\0');
  socket.Receive(reply.data(), reply.size());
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
  // A title bar 24 high over a rect whose top is 100 moves the top to 76; a missing deco_rect
  // reads as height 0 and leaves rect as it is.
  const int title = RectOf(node["deco_rect"]).Height();
  return formats::Rect(rect.Left, rect.Top - title, rect.Right, rect.Bottom);
}

// Searches depth first, tiled children before floating ones. Focused nodes of other types are
// passed over but still searched. The result points into the tree, which must outlive it.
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
  // Without SWAYSOCK the path is empty, which TIpcSocket refuses with the NotFound message.
  return FocusedWindowInTree(AskSway(socket ? socket : "", kGetTree), area);
}

}  // namespace kolbrix::screen::wlroots
