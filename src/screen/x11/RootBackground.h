#pragma once

#include "formats/core/Bitmap.h"

namespace kolbrix::screen::x11 {

// Sets the running X11 desktop's wallpaper as X wallpaper setters do: a pixmap of the screen's
// size, the picture scaled to fill it, becomes the root window's background and is announced
// in _XROOTPMAP_ID and ESETROOT_PMAP_ID for desktops and terminals that draw it; it outlives
// the program. Without a picture the root window gets a plain black background and the
// announcements go. The pixmap a setter left before is freed. Raises EX11Error on failure,
// ENoDesktopToCapture without a display.
void SetRootBackground(const formats::TBitmap* picture);

// What the root window's background shows, whoever set it (a pixmap, a plain colour), as large
// as the screen: seen through a window of the screen's size whose background is the root's,
// put above every other for the moment of the copy. Raises EX11Error on failure.
void ReadRootBackground(formats::TBitmap& picture);

}  // namespace kolbrix::screen::x11
