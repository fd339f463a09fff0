#pragma once

#include <optional>

#include "formats/core/Bitmap.h"
#include "screen/core/ScreenCapture.h"

namespace kolbrix::screen {

// What a capture takes: the whole screen, the foreground window with the frame the window
// manager draws around it, or the foreground window's client area.
enum TCaptureMode : int { cmScreen = 0, cmActiveWindow = 1, cmClientArea = 2 };

struct TCaptureRequest {
  TCaptureMode Mode = cmScreen;
  // The part of the captured area to keep, in the area's own coordinates; what lies beyond the
  // area is left out. None keeps the whole area.
  std::optional<formats::TRect> Geometry;
  // Draws the mouse cursor in, when it shows, as the screen shows it.
  bool WithCursor = false;
};

// Where a capture lies on the screen.
struct TCaptured {
  // The rectangle the mode names, clipped to the screen: empty for a window that lies wholly
  // off the screen.
  formats::TRect Source;
  // The part of Source the geometry keeps, which the bitmap shows: empty when the geometry lies
  // outside Source (the bitmap is then empty too).
  formats::TRect Area;
};

// Takes a capture into bitmap, which takes its size, 24 bits per pixel: the rectangle of the
// mode, narrowed to the geometry, grabbed, with the cursor drawn on top. None, and the bitmap
// stays as it was, when the mode names the foreground window and no window is in the
// foreground, or for a mode that is none of the three.
std::optional<TCaptured> Capture(TScreenCapture& backend, const TCaptureRequest& request, formats::TBitmap& bitmap);

}  // namespace kolbrix::screen
