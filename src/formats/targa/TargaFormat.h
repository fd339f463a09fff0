#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

// Truevision files of every extension open; files are written as .tga.
const TFormatDescriptor& TargaFormat();

}  // namespace kolbrix::formats
