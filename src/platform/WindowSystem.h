#pragma once

namespace kolbrix::platform {

// Sends what the toolkit has queued for the window system (a window hidden or shown) and waits
// until the display has carried it out, without handling any event meanwhile.
void FlushWindowSystem();

}  // namespace kolbrix::platform
