/*
 * Converts single CMYK and Lab colours to 8-bit RGB by formula, without colour profiles; every
 * channel passes through Clamp last.
 */
#include "formats/ColorConversions.h"

#include <algorithm>
#include <cmath>

namespace kolbrix::formats {

namespace {

uint8_t Clamp(long value) { return static_cast<uint8_t>(std::clamp<long>(value, 0, 255)); }

// x × y / 255, rounded to nearest.
long ScaledProduct(long x, long y) { return (x * y + 127) / 255; }

}  // namespace

TRgb CmykToRgb8(int cyan, int magenta, int yellow, int black) {
  // Equals (255 - ink) × (255 - black) / 255: cyan 100 and black 50 give 255 - 100 - 50 + 20 =
  // 125.
  return {Clamp(255 - cyan - black + ScaledProduct(cyan, black)),
          Clamp(255 - magenta - black + ScaledProduct(magenta, black)),
          Clamp(255 - yellow - black + ScaledProduct(yellow, black))};
}

TRgb CmykToRgb16(int cyan, int magenta, int yellow, int black) {
  // Inks run from 0 to 65535; the shift brings their sum to 8 bits, so full cyan without black
  // gives 255 - 255 = 0.
  auto channel = [black](long c) { return Clamp(255 - ((c + black - c * black / 65535) >> 8)); };
  return {channel(cyan), channel(magenta), channel(yellow)};
}

TRgb LabToRgb8(uint8_t lightness, int8_t a, int8_t b) {
  // Stored lightness 0 to 255 becomes 0 to 100. At 255 with a and b zero, x, y and z are 1 and all
  // channels come out as 255.
  const double l = lightness / 2.55;
  double x, y, z;
  if (l < 7.9996) {
    y = l / 903.3;
    x = y + a / 3893.5;
    z = y - b / 1557.4;
  } else {
    const double fy = (l + 16) / 116;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    x = fx * fx * fx;
    y = fy * fy * fy;
    z = fz * fz * fz;
  }
  auto channel = [](double v) { return Clamp(std::lround(255 * v)); };
  return {channel(2.998 * x - 1.458 * y - 0.541 * z), channel(-0.952 * x + 1.893 * y + 0.059 * z),
          channel(0.099 * x - 0.198 * y + 1.099 * z)};
}

}  // namespace kolbrix::formats
