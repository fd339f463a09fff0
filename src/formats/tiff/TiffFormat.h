#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

// TIFF files open through the TIFF reader and are written by the TIFF writer.
const TFormatDescriptor& TiffFormat();

}  // namespace kolbrix::formats
