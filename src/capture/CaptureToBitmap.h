#pragma once

#include "formats/core/Bitmap.h"
#include "screen/core/ScreenCapture.h"

namespace kolbrix::capture {

enum TCaptureMode { cmScreen = 0, cmActiveWindow = 1, cmClientArea = 2 };

// Copies the whole screen, the foreground window with its frame or the foreground window's
// client area into bitmap, which takes the size of what it copies; with the cursor option on,
// the mouse cursor is drawn in. Without a foreground window, or for another mode, the bitmap
// stays as it was.
void CaptureToBitmap(screen::TScreenCapture& screen, formats::TBitmap& bitmap, TCaptureMode mode, bool withCursor);

// Draws the mouse cursor, when it is showing, onto a capture whose top-left corner lies at origin
// on the screen: its hotspot on the pixel the mouse points at.
void DrawMouseCursor(screen::TScreenCapture& screen, formats::TBitmap& bitmap, formats::TPoint origin);

}  // namespace kolbrix::capture
