/*
 * Declares access to the single, shared descriptor of the JPEG XL format.
 */
#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

const TFormatDescriptor& JxlFormat();

}  // namespace kolbrix::formats
