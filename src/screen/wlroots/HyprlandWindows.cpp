#include "screen/wlroots/HyprlandWindows.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"
#include "screen/wlroots/IpcSocket.h"
#include "screen/wlroots/JsonValue.h"

namespace kolbrix::screen::wlroots {

using formats::TRect;

namespace {

const char* NotFound() {
  return formats::Tr("the active window cannot be found in this session (Hyprland does not answer)");
}
// A border no desktop draws; a larger one is a misreading.
constexpr double kMaxBorder = 1000;

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The request socket of the running Hyprland: in the runtime folder since 0.40, in /tmp before.
std::string SocketPath() {
  const std::string signature = Setting("HYPRLAND_INSTANCE_SIGNATURE");
  // A name, not a path: nothing outside Hyprland's own folders is asked.
  if (signature.empty() || signature.find('/') != std::string::npos || signature == "..")
    throw formats::Exception(NotFound());
  const std::string runtime = Setting("XDG_RUNTIME_DIR");
  const std::string current = runtime + "/hypr/" + signature + "/.socket.sock";
  if (!runtime.empty() && access(current.c_str(), F_OK) == 0) return current;
  return "/tmp/hypr/" + signature + "/.socket.sock";
}

// One request per connection: Hyprland answers and closes.
std::string AskHyprland(std::string_view request) {
  TIpcSocket socket(SocketPath(), NotFound());
  socket.Send(request.data(), request.size());
  return socket.ReceiveAll();
}

// The width of the border around windows (general:border_size); none when the reply does not say.
int BorderSize() {
  const TJsonValue option = TJsonValue::Parse(AskHyprland("j/getoption general:border_size"));
  const double border = option["int"].Number();
  return border > 0 && border < kMaxBorder ? static_cast<int>(border) : 0;
}

}  // namespace

std::optional<TRect> ActiveWindowInReply(const std::string& reply, int border, TWindowArea area) {
  const TJsonValue window = TJsonValue::Parse(reply);
  const std::vector<TJsonValue>& at = window["at"].Items();
  const std::vector<TJsonValue>& size = window["size"].Items();
  // No active window: an empty object.
  if (window["at"].Kind() != TJsonValue::jkArray || window["size"].Kind() != TJsonValue::jkArray || at.size() != 2 ||
      size.size() != 2)
    return std::nullopt;
  const TRect content = formats::Bounds(static_cast<int>(at[0].Number()), static_cast<int>(at[1].Number()),
                                        static_cast<int>(size[0].Number()), static_cast<int>(size[1].Number()));
  if (area == waClient) return content;
  return formats::Rect(content.Left - border, content.Top - border, content.Right + border, content.Bottom + border);
}

std::optional<TRect> HyprlandActiveWindow(TWindowArea area) {
  const std::string reply = AskHyprland("j/activewindow");
  return ActiveWindowInReply(reply, area == waFrame ? BorderSize() : 0, area);
}

}  // namespace kolbrix::screen::wlroots
