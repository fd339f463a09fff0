#pragma once

#include <memory>

#include "screen/core/DesktopSession.h"

namespace kolbrix::screen::x11 {

// The X11 desktop that DISPLAY names (Xwayland's included): its screen and its shell over one
// connection. Raises ENoDesktopToCapture when no display is named or none answers, EX11Error
// for a screen it cannot read.
std::unique_ptr<TDesktopSession> OpenSession();

}  // namespace kolbrix::screen::x11
