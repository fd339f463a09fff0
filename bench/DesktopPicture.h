#pragma once

#include "formats/core/Bitmap.h"

namespace kolbrix::bench {

constexpr int kDesktopWidth = 1920;
constexpr int kDesktopHeight = 1080;

// A desktop capture, made once: title bars, text-like strokes on flat windows, a gradient and a photo.
const formats::TBitmap& DesktopPicture();

}  // namespace kolbrix::bench
