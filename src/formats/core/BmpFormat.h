#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

// Windows bitmaps: written uncompressed; run-length files are only read.
const TFormatDescriptor& BmpFormat();

}  // namespace kolbrix::formats
