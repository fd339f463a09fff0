#pragma once

#include <xcb/xcb.h>

#include <cstddef>

#include "formats/core/Bitmap.h"
#include "screen/x11/ServerPixelFormat.h"
#include "screen/x11/XcbConnection.h"

namespace kolbrix::screen::x11 {

// The most pixel bytes one GetImage request asks for.
constexpr size_t kGetImageStripBytes = 4 << 20;

// Reads a rectangle of a window or pixmap into a 24-bit bitmap of its size through GetImage, in
// strips of a few megabytes so that replies stay small. Raises EX11Error on failure.
void ReadDrawable(TXcbConnection& connection, const TServerPixelFormat& format, xcb_drawable_t drawable,
                  const formats::TRect& rect, formats::TBitmap& bitmap);

}  // namespace kolbrix::screen::x11
