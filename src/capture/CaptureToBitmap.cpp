#include "capture/CaptureToBitmap.h"

#include <optional>

namespace kolbrix::capture {

void CaptureToBitmap(platform::TScreenCapture& screen, formats::TBitmap& bitmap, TCaptureMode mode, bool withCursor) {
  std::optional<formats::TRect> source;
  switch (mode) {
    case cmScreen: source = screen.ScreenRect(); break;
    case cmActiveWindow: source = screen.ForegroundWindow(platform::waFrame); break;
    case cmClientArea: source = screen.ForegroundWindow(platform::waClient); break;
  }
  if (!source) return;
  screen.Grab(*source, bitmap);
  if (withCursor) DrawMouseCursor(screen, bitmap, {source->Left, source->Top});
}

void DrawMouseCursor(platform::TScreenCapture& screen, formats::TBitmap& bitmap, formats::TPoint origin) {
  if (const std::optional<platform::TCursorImage> cursor = screen.Cursor())
    platform::DrawCursorImage(bitmap, *cursor, origin);
}

}  // namespace kolbrix::capture
