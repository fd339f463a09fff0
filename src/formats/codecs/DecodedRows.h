#pragma once

#include <cstdint>

namespace kolbrix::formats {

// Rows that the reference libraries of the newer formats decode, put into 24-bit bitmap rows
// (blue, green, red). Transparent pixels are drawn onto white, and samples of more than 8 bits
// are rounded to 8.

// A sample of depth bits (1 to 16) rounded to 8 bits.
inline uint8_t SampleTo8Bits(uint32_t value, int depth) {
  const uint32_t maximum = (uint32_t{1} << depth) - 1;
  return static_cast<uint8_t>((value * 255 + maximum / 2) / maximum);
}

// One 8-bit colour sample drawn onto white through its opacity.
inline uint8_t OntoWhite(uint32_t colour, uint32_t alpha) {
  return static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

// width pixels of red, green, blue and (with alpha) opacity, 8 bits each.
void RgbRowToBgr(const uint8_t* rgb, int width, bool alpha, uint8_t* bgr);
// The same from samples of depth bits (9 to 16) held in 16-bit values.
void DeepRgbRowToBgr(const uint16_t* rgb, int width, int depth, bool alpha, uint8_t* bgr);

}  // namespace kolbrix::formats
