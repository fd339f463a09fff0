#pragma once

namespace kolbrix::screen {

// Whether the program runs in a Wayland session: WAYLAND_DISPLAY names a compositor, or the
// login manager says so (XDG_SESSION_TYPE=wayland). There the X11 root window is Xwayland's,
// which shows nothing of the desktop.
bool InWaylandSession();

}  // namespace kolbrix::screen
