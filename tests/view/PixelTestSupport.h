/*
 * Builds small 24-bit bitmaps for tests and reads or writes single pixels, converting between the
 * tests' red, green, blue order and the blue, green, red bytes of a scan line.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "formats/core/Bitmap.h"

namespace kolbrix::test {

using TRgb = std::array<int, 3>;

// Needs a 24-bit bitmap and a position inside it, as nothing is checked. Channels keep their low 8
// bits, so 300 is stored as 44.
inline void SetPixelAt(formats::TBitmap& bitmap, int x, int y, TRgb rgb) {
  uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  p[0] = static_cast<uint8_t>(rgb[2]), p[1] = static_cast<uint8_t>(rgb[1]), p[2] = static_cast<uint8_t>(rgb[0]);
}

inline TRgb PixelAt(const formats::TBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  return {p[2], p[1], p[0]};
}

// A 24-bit bitmap whose pixels come from a function of (x, y).
inline std::unique_ptr<formats::TBitmap> PatternBitmap(int width, int height,
                                                       const std::function<TRgb(int, int)>& colour) {
  auto bitmap = std::make_unique<formats::TBitmap>(width, height, formats::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetPixelAt(*bitmap, x, y, colour(x, y));
  return bitmap;
}

inline std::unique_ptr<formats::TBitmap> SolidBitmap(int width, int height, TRgb rgb) {
  return PatternBitmap(width, height, [rgb](int, int) { return rgb; });
}

}  // namespace kolbrix::test
