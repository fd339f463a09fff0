#pragma once

#include <memory>

#include "screen/core/DesktopSession.h"

namespace kolbrix::screen::portal {

// The desktop of a Wayland session through the desktop portal (GNOME, KDE Plasma, any desktop
// with xdg-desktop-portal); its shell stays its own. None outside a Wayland session (unless
// forced); raises ENoDesktopToCapture when no portal offers screenshots.
std::unique_ptr<TDesktopSession> OpenSession(bool forced);

}  // namespace kolbrix::screen::portal
