#pragma once

#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// The picture's size and depth from the signature and the IHDR chunk that follows it.
TImageFacts ReadPngFacts(TStream& stream);

}  // namespace kolbrix::formats
