#pragma once

#include <optional>
#include <string>

#include "formats/core/Graphic.h"
#include "screen/core/ScreenCapture.h"

namespace kolbrix::screen::wlroots {

// The active window as Hyprland says through its request socket
// ($XDG_RUNTIME_DIR/hypr/$HYPRLAND_INSTANCE_SIGNATURE/.socket.sock, under /tmp/hypr before
// Hyprland 0.40), in logical desktop coordinates: its content (waClient), or with the border
// Hyprland draws around it (waFrame). None when no window is active; raises formats::Exception
// when there is no Hyprland to ask.
std::optional<formats::TRect> HyprlandActiveWindow(TWindowArea area);

// Where the active window lies in a reply to j/activewindow, its border border wide (for tests
// of the reading alone).
std::optional<formats::TRect> ActiveWindowInReply(const std::string& reply, int border, TWindowArea area);

}  // namespace kolbrix::screen::wlroots
