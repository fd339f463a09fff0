#pragma once

#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// The picture's size and channels from the frame header, found by walking the markers before it.
TImageFacts ReadJpegFacts(TStream& stream);

}  // namespace kolbrix::formats
