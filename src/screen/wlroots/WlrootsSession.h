#pragma once

#include <memory>

#include "screen/core/DesktopSession.h"

namespace kolbrix::screen::wlroots {

// The desktop of a wlroots compositor (sway, Hyprland, river, Wayfire...) in a Wayland session:
// its screen through wlroots' screen copy; its shell stays its own. None outside a Wayland
// session (unless forced); raises ENoDesktopToCapture when the compositor does not answer or
// cannot copy its screen.
std::unique_ptr<TDesktopSession> OpenSession(bool forced);

}  // namespace kolbrix::screen::wlroots
