/*
 * Gives access to the one shared descriptor of the WebP format.
 */
#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

const TFormatDescriptor& WebpFormat();

}  // namespace kolbrix::formats
