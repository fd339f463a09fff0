#pragma once

#include <QImage>

#include "formats/core/Bitmap.h"

namespace kolbrix::platform {

// A QImage over the bitmap's own rows, without copying them, for the pixel formats the toolkit
// shares (1, 8, 15, 16, 24 and 32 bits); a 4-bit bitmap is unpacked into a copy. The image is
// valid while the bitmap lives and is not written to.
QImage BitmapImage(const formats::TBitmap& bitmap);

// The graphic itself when it is a bitmap, else the graphic drawn at its natural size onto
// scratch, a white 24-bit bitmap.
const formats::TBitmap& BitmapOf(const formats::TGraphic& graphic, formats::TBitmap& scratch);

// The same image with every pixel of the bitmap's transparent colour made fully transparent.
QImage TransparentBitmapImage(const formats::TBitmap& bitmap);

// The graphic as it draws itself at its natural size onto any background: what it leaves
// unpainted is transparent, what it blends is partly so (premultiplied alpha).
QImage TransparentGraphicImage(const formats::TGraphic& graphic);

}  // namespace kolbrix::platform
