#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

// Icons, opened only.
const TFormatDescriptor& IconFormat();

}  // namespace kolbrix::formats
