#pragma once

#include "formats/core/Bitmap.h"

namespace kolbrix::screen {

// The desktop's own windows that a capture may want out of the way.
enum TDesktopWindows { dwDesktopIcons, dwTaskbar };

// The running desktop's shell: its icons, its taskbar and its wallpaper, changed for the running
// session only, never in the user's settings. Failures raise an Exception.
class TDesktopShell {
 public:
  virtual ~TDesktopShell() = default;

  // Hides the windows of the kind when one of them shows, else shows them all again; nothing
  // happens when the desktop has none.
  virtual void ToggleWindows(TDesktopWindows kind) = 0;
  // Makes the picture, scaled to cover the screen, the wallpaper; none removes the wallpaper.
  virtual void SetWallpaper(const formats::TBitmap* picture) = 0;
  // What the desktop's background shows now, wallpaper or plain colour, as large as the screen.
  virtual void ShownWallpaper(formats::TBitmap& picture) = 0;
};

}  // namespace kolbrix::screen
