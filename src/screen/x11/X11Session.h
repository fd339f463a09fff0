#pragma once

#include <memory>

#include "screen/core/DesktopSession.h"

namespace kolbrix::screen::x11 {

// The X11 desktop that DISPLAY names: its screen and its shell over one connection. None in a
// Wayland session unless forced, where the root window is Xwayland's and shows nothing of the
// desktop. Raises ENoDesktopToCapture when no display is named or none answers, EX11Error for
// a screen it cannot read.
std::unique_ptr<TDesktopSession> OpenSession(bool forced);

}  // namespace kolbrix::screen::x11
