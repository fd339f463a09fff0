#pragma once

namespace kolbrix::platform {

// Sends what the toolkit has queued for the window system (a window hidden or shown). Under X11
// it waits until the display has carried it out, without handling any event meanwhile; under
// Wayland the toolkit sends its requests as it handles its pending events, the user's input
// left for later.
void FlushWindowSystem();

}  // namespace kolbrix::platform
