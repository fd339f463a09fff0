#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"

namespace kolbrix::screen {

// The mouse cursor as the screen shows it: premultiplied alpha, red, green, blue pixels, row by
// row, and where it is.
struct TCursorImage {
  formats::TPoint Position;  // screen coordinates of the pointer
  formats::TPoint Hotspot;   // the pixel of the image that lies on the pointer
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Argb;
};

// Which part of the foreground window: all of it with the frame the window manager draws
// around it, or the client's own window inside.
enum TWindowArea { waFrame, waClient };

// The screen's pixels, its windows and its cursor, as one kind of desktop session gives them. A
// backend that cannot do what it is asked raises an Exception that says why; it never hands
// back a black picture as a capture.
class TScreenCapture {
 public:
  virtual ~TScreenCapture() = default;

  // Why there is no screen to capture (then the other operations raise ENoDesktopToCapture);
  // empty when there is one.
  virtual std::string Unavailable() const = 0;
  // The whole screen, every monitor included, in screen coordinates.
  virtual formats::TRect ScreenRect() = 0;
  // The foreground window's rectangle in screen coordinates, clipped to the screen (empty when
  // it lies wholly outside); none when no window is in the foreground.
  virtual std::optional<formats::TRect> ForegroundWindow(TWindowArea area) = 0;
  // The pixels of a rectangle of the screen; the bitmap takes its size, 24 bits per pixel.
  // The rectangle must not be empty and must lie within the screen.
  virtual void Grab(const formats::TRect& rect, formats::TBitmap& bitmap) = 0;
  // The pixels a grab of rect has per unit of screen coordinates: 1 where those are pixels;
  // where they are a desktop's logical units, the scale of the densest monitor the rectangle
  // meets (a rectangle of 100 x 50 on a monitor of scale 2 grabs 200 x 100 pixels).
  virtual double PixelScale(const formats::TRect& /*rect*/) { return 1; }
  // Whether the next grabs have the cursor drawn in, for a backend whose desktop draws it into
  // the pixels itself (its Cursor() gives none); the others draw it from Cursor() and ignore it.
  virtual void SetCursorInGrab(bool /*cursor*/) {}
  // The cursor, when it is showing on this screen.
  virtual std::optional<TCursorImage> Cursor() = 0;
};

// Draws a cursor onto a capture whose top-left corner lies at origin on the screen: its hotspot
// on the pointer's pixel, blended by its alpha, clipped to the bitmap (24 or 32 bits per pixel).
void DrawCursorImage(formats::TBitmap& bitmap, const TCursorImage& cursor, formats::TPoint origin);

}  // namespace kolbrix::screen
