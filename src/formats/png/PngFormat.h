#pragma once

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

const TFormatDescriptor& PngFormat();
// The writer's deflate level.
const TWriterSetting& PngDeflateLevel();
// The writer's row filter: 0 to 4 a filter type, 5 the better of Up and Paeth in each row.
const TWriterSetting& PngRowFilter();

}  // namespace kolbrix::formats
