#pragma once

#include <optional>
#include <string>

#include "formats/core/Graphic.h"
#include "screen/core/ScreenCapture.h"

namespace kolbrix::screen::wlroots {

// The focused window as sway says through its IPC socket (SWAYSOCK), in logical desktop
// coordinates: with its title bar and border (waFrame) or its content alone (waClient).
// None when no window has the focus; raises formats::Exception when there is no sway to ask.
std::optional<formats::TRect> SwayFocusedWindow(TWindowArea area);

// Where the focused window lies in a reply to get_tree (for tests of the reading alone).
std::optional<formats::TRect> FocusedWindowInTree(const std::string& tree, TWindowArea area);

}  // namespace kolbrix::screen::wlroots
