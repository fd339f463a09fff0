#pragma once

#include <cstdint>

namespace kolbrix::formats {

struct TRgb {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
};

// Subtractive CMYK to RGB, from 8-bit samples.
TRgb CmykToRgb8(int cyan, int magenta, int yellow, int black);
// The same from 16-bit samples (0 ... 65535).
TRgb CmykToRgb16(int cyan, int magenta, int yellow, int black);
// CIE L*a*b* with L in 0 ... 255 (L = lightness × 2.55) and a*, b* signed.
TRgb LabToRgb8(uint8_t lightness, int8_t a, int8_t b);

// Packs width pixels of 3 or 4 bytes (sourcePixelBytes) into 3-byte pixels with their first and
// third bytes exchanged: blue, green, red to red, green, blue and back.
void SwapRedAndBlue(const uint8_t* source, uint8_t* target, int width, int sourcePixelBytes);

}  // namespace kolbrix::formats
