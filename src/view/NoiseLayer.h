#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kolbrix::view {

enum class TNoiseKind { Color, Mono };

// Signed channel offsets drawn once for a picture size: three per pixel (red, green, blue) for
// colour noise, one used for all three channels for mono noise. Rows top to bottom, pixels left
// to right, each offset RandomInt(amount) - amount div 2. Offsets are kept in 16 bits whenever
// the amount allows it, which keeps the layer at twice the picture's 24-bit size or less.
class TNoiseLayer {
 public:
  TNoiseLayer(int width, int height, TNoiseKind kind, int amount);

  int Width() const { return width_; }
  int Height() const { return height_; }
  TNoiseKind Kind() const { return kind_; }
  int OffsetsPerPixel() const { return kind_ == TNoiseKind::Color ? 3 : 1; }
  bool Wide() const { return wideOffsets_; }

  // The offsets of row y; use the 16-bit row unless Wide().
  const int16_t* NarrowRow(int y) const { return narrow_.data() + RowStart(y); }
  const int32_t* WideRow(int y) const { return wide_.data() + RowStart(y); }
  int Offset(int x, int y, int channel) const;

 private:
  size_t RowStart(int y) const { return static_cast<size_t>(y) * width_ * OffsetsPerPixel(); }

  int width_;
  int height_;
  TNoiseKind kind_;
  bool wideOffsets_;
  std::vector<int16_t> narrow_;
  std::vector<int32_t> wide_;
};

}  // namespace kolbrix::view
