#pragma once

#include "screen/core/DesktopShell.h"
#include "screen/x11/XcbConnection.h"

namespace kolbrix::screen::x11 {

// The shell of an X11 desktop: the windows the window manager knows by their EWMH type
// (_NET_WM_WINDOW_TYPE_DESKTOP for the icons, _NET_WM_WINDOW_TYPE_DOCK for docks and panels),
// shown and hidden by mapping and unmapping them, and the root window's background. Raises
// EX11Error on failure.
class TX11DesktopShell : public TDesktopShell {
 public:
  explicit TX11DesktopShell(TXcbConnection& connection) : connection_(connection) {}

  void ToggleWindows(TDesktopWindows kind) override;
  void SetWallpaper(const formats::TBitmap* picture) override;
  void ShownWallpaper(formats::TBitmap& picture) override;

 private:
  TXcbConnection& connection_;
};

}  // namespace kolbrix::screen::x11
