/*
 * Turns single CMYK and Lab colours into 8-bit RGB, and rows of pixels from one channel order to
 * the other. The colour functions clamp each channel to 0 ... 255 on its own. For rows, a shuffle
 * takes whole blocks where the processor has SSSE3, and a plain loop does whatever is left.
 */
#include "formats/codecs/ColorConversions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kolbrix::formats {

namespace {

uint8_t Clamp(long value) { return static_cast<uint8_t>(std::clamp<long>(value, 0, 255)); }

// x × y / 255, rounded to nearest.
long ScaledProduct(long x, long y) { return (x * y + 127) / 255; }

#if defined(__x86_64__)
using TBytes16 = uint8_t __attribute__((vector_size(16)));

// Sixteen bytes at a time with one shuffle: five 3-byte pixels, or four 4-byte ones. Whole
// blocks are read and stored while six pixels remain, so that neither reaches beyond its row.
__attribute__((target("ssse3"))) int SwapRedAndBlueBlocks(const uint8_t*& source, uint8_t*& target, int width,
                                                          int pixelBytes) {
  int x = 0;
  TBytes16 block;
  if (pixelBytes == 3) {
    for (; x + 6 <= width; x += 5, source += 15, target += 15) {
      std::memcpy(&block, source, 16);
      // Byte 15 is the first of the sixth pixel: it is stored unexchanged, then written over by
      // the next block or the caller's loop.
      block = __builtin_shufflevector(block, block, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
      std::memcpy(target, &block, 16);
    }
  } else {
    for (; x + 6 <= width; x += 4, source += 16, target += 12) {
      std::memcpy(&block, source, 16);
      block = __builtin_shufflevector(block, block, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 3, 7, 11, 15);
      std::memcpy(target, &block, 16);
    }
  }
  return x;
}
#endif

}  // namespace

TRgb CmykToRgb8(int cyan, int magenta, int yellow, int black) {
  // This is (255 - cyan) × (255 - black) / 255 multiplied out: cyan 100 and black 50 give 255 -
  // 150 + 20 = 125.
  return {Clamp(255 - cyan - black + ScaledProduct(cyan, black)),
          Clamp(255 - magenta - black + ScaledProduct(magenta, black)),
          Clamp(255 - yellow - black + ScaledProduct(yellow, black))};
}

TRgb CmykToRgb16(int cyan, int magenta, int yellow, int black) {
  auto channel = [black](long c) { return Clamp(255 - ((c + black - c * black / 65535) >> 8)); };
  return {channel(cyan), channel(magenta), channel(yellow)};
}

TRgb LabToRgb8(uint8_t lightness, int8_t a, int8_t b) {
  const double l = lightness / 2.55;
  double x, y, z;
  // Near black a straight line replaces the cube; the two meet at 7.9996, where y is about
  // 0.008856 either way.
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

void SwapRedAndBlue(const uint8_t* source, uint8_t* target, int width, int pixelBytes) {
  int x = 0;
#if defined(__x86_64__)
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  // The helper advances both pointers and returns the pixels done, so the loop below carries on
  // from there.
  if (shuffles) x = SwapRedAndBlueBlocks(source, target, width, pixelBytes);
#endif
  for (; x < width; ++x, source += pixelBytes, target += 3) {
    target[0] = source[2];
    target[1] = source[1];
    target[2] = source[0];
  }
}

}  // namespace kolbrix::formats
