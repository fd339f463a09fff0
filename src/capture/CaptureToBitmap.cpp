/*
 * Turns the mode into a rectangle of the screen, grabs it into the bitmap, and uses the same
 * rectangle to place the cursor.
 */
#include "capture/CaptureToBitmap.h"

#include <optional>

namespace kolbrix::capture {

void CaptureToBitmap(screen::TScreenCapture& screen, formats::TBitmap& bitmap, TCaptureMode mode, bool withCursor) {
  std::optional<formats::TRect> source;
  switch (mode) {
    case cmScreen: source = screen.ScreenRect(); break;
    case cmActiveWindow: source = screen.ForegroundWindow(screen::waFrame); break;
    case cmClientArea: source = screen.ForegroundWindow(screen::waClient); break;
  }
  if (!source) return;
  screen.Grab(*source, bitmap);
  // The bitmap's pixels count from the grabbed corner: with source at (100, 50), a mouse at (130,
  // 70) puts the hotspot on pixel (30, 20).
  if (withCursor) DrawMouseCursor(screen, bitmap, {source->Left, source->Top});
}

void DrawMouseCursor(screen::TScreenCapture& screen, formats::TBitmap& bitmap, formats::TPoint origin) {
  if (const std::optional<screen::TCursorImage> cursor = screen.Cursor())
    screen::DrawCursorImage(bitmap, *cursor, origin);
}

}  // namespace kolbrix::capture
