#pragma once

#include "platform/x11/ScreenCapture.h"
#include "platform/x11/XcbConnection.h"

namespace kolbrix::platform {

// The process's connection to the X11 desktop that DISPLAY names, made at the first use; none
// without one (no display, or a Wayland session without Xwayland).
TXcbConnection* DesktopConnection();

// The desktop's screen over that connection; without it, a stand-in that says why there is
// nothing to capture.
TScreenCapture& DesktopScreen();

}  // namespace kolbrix::platform
