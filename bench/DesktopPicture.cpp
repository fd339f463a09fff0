/*
 * Computes a fixed 1920 x 1080 24-bit picture from the pixel coordinates on the first call and
 * hands out that same bitmap afterwards, so that whatever is measured on it sees identical pixels
 * in every run.
 */
#include "DesktopPicture.h"

#include <cstdint>
#include <memory>

namespace kolbrix::bench {

namespace {
constexpr int kWidth = kDesktopWidth;
constexpr int kHeight = kDesktopHeight;
}  // namespace

const formats::TBitmap& DesktopPicture() {
  static const std::unique_ptr<formats::TBitmap> bitmap = [] {
    auto b = std::make_unique<formats::TBitmap>(kWidth, kHeight, formats::pf24bit);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = b->ScanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        uint8_t r, g, bl;
        if (y % 360 < 24) {
          r = 0, g = 84, bl = 166;
        } else if (x < 700) {
          // Ink falls on the first 11 rows of every 18, with margins kept blank at x 0 to 20 and
          // 640 to 660.
          const bool ink = (y % 18 < 11) && ((x * 7 + y / 18 * 13) % 23 < 9) && x % 640 > 20;
          r = g = bl = ink ? 30 : 246;
        } else if (x < 1300) {
          r = static_cast<uint8_t>(x * 255 / kWidth), g = static_cast<uint8_t>(y * 255 / kHeight), bl = 140;
        } else {
          // Red stays within 78 to 176, so the cast never wraps.
          r = static_cast<uint8_t>(128 + 100 * ((x * x + y * 3) % 97) / 97 - 50);
          g = static_cast<uint8_t>((x ^ y) & 0xFF);
          bl = static_cast<uint8_t>((x / 3 + y / 2) % 200);
        }
        row[3 * x] = bl, row[3 * x + 1] = g, row[3 * x + 2] = r;
      }
    }
    return b;
  }();
  return *bitmap;
}

}  // namespace kolbrix::bench
