#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

// GIF files open as bitmaps of their first frame and are written by the GIF image class.
const TFormatDescriptor& GifFormat();

}  // namespace kolbrix::formats
