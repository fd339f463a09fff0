#pragma once

#include <cstdint>
#include <vector>

#include <QImage>

#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"

namespace kolbrix::platform {

// The desktop clipboard in the graphic layer's formats. The bitmap format (CF_BITMAP) is the
// clipboard's image, which other programs offer and read as PNG or BMP data; the named formats
// "GIF Image" and "PCX Image" travel as image/gif and image/x-pcx.

// Empties the clipboard and puts the picture's graphic there in its own format; a picture
// without a graphic leaves the clipboard empty.
void ClipboardAssign(const formats::TPicture& picture);
// Whether the clipboard holds data of a format.
bool ClipboardHasFormat(uint16_t format);
// Loads the clipboard's image into bitmap as 24-bit pixels, white where it is transparent, in one
// copy once its size is found within the window's pixel-buffer limit; EInvalidGraphic when there
// is none.
void ClipboardGetBitmap(formats::TBitmap& bitmap);

// A device-independent bitmap (info header, colours, pixel rows) as an image: the bytes the
// bitmap format carries.
QImage DibToImage(const std::vector<uint8_t>& dib);

}  // namespace kolbrix::platform
