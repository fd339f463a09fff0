/*
 * Decides from two environment variables, either of which is enough; an empty WAYLAND_DISPLAY does
 * not count.
 */
#include "screen/core/WaylandSession.h"

#include <cstdlib>
#include <string_view>

namespace kolbrix::screen {

bool InWaylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return (display && *display) || (type && std::string_view(type) == "wayland");
}

}  // namespace kolbrix::screen
