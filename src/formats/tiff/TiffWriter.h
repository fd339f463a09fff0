#pragma once

#include <string>

#include "formats/core/Graphic.h"

namespace kolbrix::formats {

class TStream;

// Writes the graphic as an uncompressed little-endian TIFF file with one strip: 4 and 8-bit
// bitmaps as palette images, every other depth as 24-bit RGB (a 1-bit bitmap, and a 4-bit one
// narrower than 4 pixels, as an 8-bit palette image). The file starts at the stream's position.
void WriteGraphicAsTiff(TStream& stream, const TGraphic& graphic);
// The same into a file, which is replaced only once it is complete.
void SaveGraphicAsTiff(const std::string& fileName, const TGraphic& graphic);

}  // namespace kolbrix::formats
