#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

// The formats of the raster family, each opened by its reader and never written.
const TFormatDescriptor& SgiFormat();
const TFormatDescriptor& RlaFormat();
const TFormatDescriptor& PsdFormat();
const TFormatDescriptor& PcdFormat();
const TFormatDescriptor& CutFormat();
const TFormatDescriptor& AutodeskFormat();
const TFormatDescriptor& PortableMapFormat();

}  // namespace kolbrix::formats
