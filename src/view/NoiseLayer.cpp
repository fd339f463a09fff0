/*
 * Fills a layer of random offsets once, at construction, into one of two vectors chosen by the
 * amount, and reads them back by pixel and channel.
 */
#include "view/NoiseLayer.h"

#include "formats/core/CheckedMath.h"
#include "view/RandomInt.h"

namespace kolbrix::view {

namespace {

template <typename T>
void Draw(std::vector<T>& offsets, uint64_t count, int amount) {
  offsets.resize(count);
  const int half = amount / 2;
  for (T& offset : offsets) offset = static_cast<T>(static_cast<int64_t>(RandomInt(RandomBound(amount))) - half);
}

}  // namespace

TNoiseLayer::TNoiseLayer(int width, int height, TNoiseKind kind, int amount)
    : width_(width), height_(height), kind_(kind), wideOffsets_(amount > 65536) {
  const uint64_t count = formats::CheckedMul(formats::CheckedMul(width, height), OffsetsPerPixel());
  // RandomInt(amount) - amount div 2 lies in -32768 ... 32767 for amounts up to 65536.
  if (wideOffsets_)
    Draw(wide_, count, amount);
  else
    Draw(narrow_, count, amount);
}

int TNoiseLayer::Offset(int x, int y, int channel) const {
  // Mono noise stores one offset per pixel, so the channel is ignored; for colour noise, x = 2 and
  // channel 1 give index 7 within the row.
  const size_t index =
      RowStart(y) + static_cast<size_t>(x) * OffsetsPerPixel() + (OffsetsPerPixel() == 3 ? channel : 0);
  return Wide() ? wide_[index] : narrow_[index];
}

}  // namespace kolbrix::view
