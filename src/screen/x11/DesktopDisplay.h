#pragma once

#include "screen/core/ScreenCapture.h"
#include "screen/x11/XcbConnection.h"

namespace kolbrix::screen::x11 {

// The process's connection to the X11 desktop that DISPLAY names, made at the first use; none
// without one (no display, or a Wayland session without Xwayland).
TXcbConnection* DesktopConnection();

// The desktop's screen over that connection; without it, a stand-in that says why there is
// nothing to capture.
TScreenCapture& DesktopScreen();

}  // namespace kolbrix::screen::x11
