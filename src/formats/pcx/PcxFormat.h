#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

// PCX files open through the PCX reader; the PCX image class writes .pcx files.
const TFormatDescriptor& PcxFormat();

}  // namespace kolbrix::formats
