#pragma once

#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// The picture's size and depth from the signature and the IHDR chunk that follows it; its
// orientation (eXIf) and whether it holds a colour profile (iCCP) from the chunks up to IEND,
// whose image data are passed, not read. A file cut short is refused, as a decode refuses it.
TImageFacts ReadPngFacts(TStream& stream);

}  // namespace kolbrix::formats
