#pragma once

#include <cstddef>
#include <cstdint>

namespace kolbrix::formats {

class TBitmap;

// Reads one page (0 the first) of a TIFF file held in memory through libtiff, for the layouts the
// program's own reader leaves aside: CCITT fax, JPEG, Deflate, LZMA and the other compressions
// libtiff knows, tiles, separate planes, samples of any size, signed and floating-point samples
// (scaled to 8 bits), YCbCr and BigTIFF. The bitmap receives 24-bit pixels as stored, transparent
// ones drawn onto white, and the orientation the page states, within the bitmap's pixel-buffer
// limit. What libtiff refuses is raised with a message that names the cause.
void ReadWithLibTiff(const uint8_t* data, size_t size, int page, TBitmap& bitmap);

}  // namespace kolbrix::formats
