/*
 * Declares the accessor through which the format table gets AVIF's descriptor.
 */
#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

const TFormatDescriptor& AvifFormat();

}  // namespace kolbrix::formats
