/*
 * Gives access to the one shared description of the JPEG format.
 */
#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

const TFormatDescriptor& JpegFormat();

}  // namespace kolbrix::formats
