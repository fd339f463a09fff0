#pragma once

#include <cstdint>
#include <vector>

#include "formats/core/Bitmap.h"

namespace kolbrix::view {

// The row addresses of a 24-bit bitmap, taken once through ScanLine so that a routine can reach
// any row by index. Writable rows detach a shared pixel buffer on the first ScanLine.
template <typename Byte>
class TPixelRowsOf {
 public:
  using TBitmapRef = std::conditional_t<std::is_const_v<Byte>, const formats::TBitmap&, formats::TBitmap&>;

  explicit TPixelRowsOf(TBitmapRef bitmap) : width_(bitmap.Width()), height_(bitmap.Height()) {
    rows_.reserve(height_);
    for (int y = 0; y < height_; ++y) rows_.push_back(bitmap.ScanLine(y));
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  Byte* operator[](int y) const { return rows_[y]; }
  Byte* Pixel(int x, int y) const { return rows_[y] + 3 * x; }

 private:
  int width_;
  int height_;
  std::vector<Byte*> rows_;
};

using TPixelRows = TPixelRowsOf<uint8_t>;
using TConstPixelRows = TPixelRowsOf<const uint8_t>;

}  // namespace kolbrix::view
