#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

const TFormatDescriptor& PngFormat();
// The writer's deflate level.
const TWriterSetting& PngDeflateLevel();

}  // namespace kolbrix::formats
