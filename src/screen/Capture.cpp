/*
 * Turns a capture request into pixels in three steps: the mode picks a rectangle from the backend,
 * the geometry narrows it, and the backend grabs what remains. The returned rectangles are in
 * screen coordinates, so the cursor can be placed on the bitmap by subtracting the area's corner.
 * An empty area ends the work before the backend is asked to grab.
 */
#include "screen/Capture.h"

namespace kolbrix::screen {

using formats::TRect;

namespace {

std::optional<TRect> SourceRect(TScreenCapture& backend, TCaptureMode mode) {
  switch (mode) {
    case cmScreen: return backend.ScreenRect();
    case cmActiveWindow: return backend.ForegroundWindow(waFrame);
    case cmClientArea: return backend.ForegroundWindow(waClient);
  }
  return std::nullopt;
}

// The geometry, given within the source, on the screen and clipped to the source.
TRect KeptArea(const TRect& source, const std::optional<TRect>& geometry) {
  if (!geometry || source.IsEmpty()) return source;
  // With a source of (100,50)-(500,350), a geometry of (350,250)-(450,400) is cut to
  // (350,250)-(400,300), which becomes (450,300)-(500,350) on the screen.
  const TRect kept = formats::Intersect(*geometry, formats::Rect(0, 0, source.Width(), source.Height()));
  if (kept.IsEmpty()) return {};
  return formats::Rect(source.Left + kept.Left, source.Top + kept.Top, source.Left + kept.Right,
                       source.Top + kept.Bottom);
}

}  // namespace

std::optional<TCaptured> Capture(TScreenCapture& backend, const TCaptureRequest& request, formats::TBitmap& bitmap) {
  const std::optional<TRect> source = SourceRect(backend, request.Mode);
  if (!source) return std::nullopt;
  const TCaptured captured{*source, KeptArea(*source, request.Geometry)};
  if (captured.Area.IsEmpty()) {
    bitmap.Assign(formats::TBitmap(0, 0, formats::pf24bit));
    return captured;
  }
  // Set for both values, since the setting holds for later grabs too and an earlier capture may
  // have turned it on.
  backend.SetCursorInGrab(request.WithCursor);
  backend.Grab(captured.Area, bitmap);
  if (request.WithCursor)
    if (const std::optional<TCursorImage> cursor = backend.Cursor())
      DrawCursorImage(bitmap, *cursor, {captured.Area.Left, captured.Area.Top});
  return captured;
}

}  // namespace kolbrix::screen
