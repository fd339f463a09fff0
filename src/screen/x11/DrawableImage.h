#pragma once

#include <xcb/xcb.h>

#include <cstddef>

#include "formats/core/Bitmap.h"
#include "screen/x11/ServerPixelFormat.h"
#include "screen/x11/XcbConnection.h"

namespace kolbrix::screen::x11 {

// A large rectangle is asked for in strips of at most this many pixel bytes, a few of them on
// their way at a time: small replies stay in the processor's cache from the socket to the bitmap,
// and the server never holds more than a few in its own buffers.
constexpr size_t kGetImageStripBytes = 256 << 10;
constexpr size_t kGetImageStripsInFlight = 3;

// Reads a rectangle of a window or pixmap into a 24-bit bitmap of its size through GetImage in
// strips. Raises EX11Error on failure.
void ReadDrawable(TXcbConnection& connection, const TServerPixelFormat& format, xcb_drawable_t drawable,
                  const formats::TRect& rect, formats::TBitmap& bitmap);

}  // namespace kolbrix::screen::x11
