#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

const TFormatDescriptor& PngFormat();

}  // namespace kolbrix::formats
