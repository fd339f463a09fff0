/*
 * Gives access to the single descriptor of the HEIF format.
 */
#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

const TFormatDescriptor& HeifFormat();

}  // namespace kolbrix::formats
