/*
 * Carries out desktop shell requests on X11 by showing or hiding windows of one type and by
 * passing wallpaper calls on to the root background functions.
 */
#include "screen/x11/X11DesktopShell.h"

#include <algorithm>
#include <vector>

#include "screen/x11/RootBackground.h"
#include "screen/x11/X11Windows.h"

namespace kolbrix::screen::x11 {

void TX11DesktopShell::ToggleWindows(TDesktopWindows kind) {
  TX11Windows windows(connection_);
  const std::vector<xcb_window_t> found =
      windows.WindowsOfType(kind == dwDesktopIcons ? "_NET_WM_WINDOW_TYPE_DESKTOP" : "_NET_WM_WINDOW_TYPE_DOCK");
  // One shown window is enough to hide them all, so a mixed group first becomes uniformly hidden
  // and the next call shows the whole group.
  const bool shown = std::any_of(found.begin(), found.end(), [&](xcb_window_t w) { return windows.IsShown(w); });
  for (xcb_window_t window : found) windows.Show(window, !shown);
}

void TX11DesktopShell::SetWallpaper(const formats::TBitmap* picture) { SetRootBackground(picture); }

void TX11DesktopShell::ShownWallpaper(formats::TBitmap& picture) { ReadRootBackground(picture); }

}  // namespace kolbrix::screen::x11
