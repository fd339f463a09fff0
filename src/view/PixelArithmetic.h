#pragma once

#include <cstdint>

// Channel arithmetic shared by the colorizer pipeline and the effect image. Integer divisions
// truncate toward zero (C++ semantics); Round is to the nearest integer with ties to even.
namespace kolbrix::view {

inline uint8_t ClampChannel(int64_t value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// Contrast offset of a channel value for amount a: (a * |127 - v|) div 255, away from 127.
inline int64_t ContrastTerm(int64_t amount, int64_t v) {
  const int64_t distance = v > 127 ? v - 127 : 127 - v;
  const int64_t t = amount * distance / 255;
  return v > 127 ? t : -t;
}

inline int64_t LightnessTerm(int64_t amount, int64_t v) { return amount * (255 - v) / 255; }
inline int64_t DarknessTerm(int64_t amount, int64_t v) { return -(v * amount) / 255; }

// How far saturation moves a channel that lies difference away from the pixel's mean.
inline int64_t SaturationOffset(int64_t amount, int64_t difference) { return difference * (amount + 255) / 255; }

// A channel moved away from the pixel's mean by amount (saturation), clamped.
inline uint8_t SaturatedChannel(int64_t amount, int64_t v, int64_t mean) {
  return ClampChannel(SaturationOffset(amount, v - mean) + mean);
}

inline int MeanOfChannels(int r, int g, int b) { return (r + g + b) / 3; }

// Round(0.3 R + 0.59 G + 0.11 B) in extended precision, for the exact halves of the sum.
uint8_t GrayLevelAtHalf(int r, int g, int b);

// Round(0.3 R + 0.59 G + 0.11 B) as computed in extended precision. The sum is
// (30 R + 59 G + 11 B) / 100, so away from a half the integers alone decide the rounding.
inline uint8_t GrayLevel(int r, int g, int b) {
  const int scaled = 30 * r + 59 * g + 11 * b;
  const int whole = scaled / 100;
  const int rest = scaled - whole * 100;
  if (rest != 50) return static_cast<uint8_t>(rest < 50 ? whole : whole + 1);
  return GrayLevelAtHalf(r, g, b);
}

// Round(v / step) * step with a floating-point division; step must not be 0.
int64_t PosterizedLevel(int v, int64_t step);

// One pass of split light: Round(Sin(v / 255 * pi / 2) * 255).
uint8_t SplitLightLevel(uint8_t v);

// A table of the channel after the given number of split-light passes.
struct TChannelTable {
  uint8_t Level[256];
};
TChannelTable SplitLightTable(int64_t passes);

}  // namespace kolbrix::view
