#pragma once

#include "formats/core/Bitmap.h"
#include "formats/core/Graphic.h"

// Effects on a rectangular zone of a bitmap, which they first make 24 bits per pixel. The part of
// the zone outside the bitmap is left out.
namespace kolbrix::view {

// Each pixel's three channels become their plain mean, (R + G + B) div 3.
void GrayZone(formats::TBitmap& bitmap, const formats::TRect& zone);
// Each channel v becomes 255 - v.
void NegativeZone(formats::TBitmap& bitmap, const formats::TRect& zone);

}  // namespace kolbrix::view
