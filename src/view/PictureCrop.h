#pragma once

#include "formats/core/Bitmap.h"

namespace kolbrix::view {

// The part of source inside area, cut to the picture's own bounds, into target; false, leaving
// target alone, when area and the picture do not meet. Formats of whole bytes per pixel keep
// their format and palette; 1- and 4-bit pictures come out at 24 bits.
bool CropBitmap(const formats::TBitmap& source, const formats::TRect& area, formats::TBitmap& target);

}  // namespace kolbrix::view
