#pragma once

#include <memory>
#include <string>

#include "formats/FileFacts.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"

namespace kolbrix::cli {

// The pixels of any graphic as a bitmap: bitmaps as they are, other graphics through their own
// conversion or, failing that, drawn onto white.
std::unique_ptr<formats::TBitmap> PixelsOf(const formats::TGraphic& graphic);

// Reads a file with the class its extension selects, within the limits of context; page (0 the
// first) picks a page of a TIFF file, and is refused for other formats.
void LoadImageFile(const std::string& fileName, formats::TPicture& picture, const formats::TReadContext& context,
                   int page = 0);

// After a read: what to warn of where the file's name lies about its format ("read as JPEG: ..."),
// empty where it does not.
std::string ContentWarning(const formats::TPicture& picture, const std::string& fileName);

// What a file holds, from its header where its format can tell from there, else from a decode; a
// file whose name lies is told as its content is, with warning set to say so.
formats::TFileFacts ReadFileFacts(const std::string& fileName, std::string& warning);

}  // namespace kolbrix::cli
