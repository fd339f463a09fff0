#pragma once

#include <memory>
#include <string>

#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"

namespace kolbrix::cli {

// The pixels of any graphic as a bitmap: bitmaps as they are, other graphics through their own
// conversion or, failing that, drawn onto white.
std::unique_ptr<formats::TBitmap> PixelsOf(const formats::TGraphic& graphic);

// Reads a file with the class its extension selects; page (0 the first) picks a page of a TIFF
// file, and is refused for other formats.
void LoadImageFile(const std::string& fileName, formats::TPicture& picture, int page = 0);

}  // namespace kolbrix::cli
