#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

class TBitmap;
class TStream;

// Reads one page (0 the first) of a TIFF file held in memory through libtiff, for the layouts the
// program's own reader leaves aside: CCITT fax, JPEG, Deflate, LZMA and the other compressions
// libtiff knows, tiles, separate planes, samples of any size, signed and floating-point samples
// (scaled to 8 bits), YCbCr and BigTIFF. The bitmap receives 24-bit pixels as stored, transparent
// ones drawn onto white, and the orientation the page states, within the bitmap's pixel-buffer
// limit. What libtiff refuses is raised with a message that names the cause.
void ReadWithLibTiff(const uint8_t* data, size_t size, int page, TBitmap& bitmap);

// The first page's facts through libtiff, from its directories alone, refused as ReadWithLibTiff
// refuses the page before it decodes it. The stream is read where it stands, without being read
// whole; the frames are the pages.
TImageFacts ReadFactsWithLibTiff(TStream& stream);

}  // namespace kolbrix::formats
