/*
 * Reverses the channel order of decoded rows and blends pixels that are not opaque onto white,
 * reducing deeper samples first so that the blending works on 8-bit colour and opacity.
 */
#include "formats/codecs/DecodedRows.h"

namespace kolbrix::formats {

void RgbRowToBgr(const uint8_t* rgb, int width, bool alpha, uint8_t* bgr) {
  if (!alpha) {
    for (int x = 0; x < width; ++x, rgb += 3, bgr += 3) {
      bgr[0] = rgb[2];
      bgr[1] = rgb[1];
      bgr[2] = rgb[0];
    }
    return;
  }
  for (int x = 0; x < width; ++x, rgb += 4, bgr += 3) {
    const uint8_t a = rgb[3];
    if (a == 255) {
      bgr[0] = rgb[2];
      bgr[1] = rgb[1];
      bgr[2] = rgb[0];
    } else {
      // Blue 100 at opacity 128 gives (12800 + 32385 + 127) / 255 = 177.
      bgr[0] = OntoWhite(rgb[2], a);
      bgr[1] = OntoWhite(rgb[1], a);
      bgr[2] = OntoWhite(rgb[0], a);
    }
  }
}

void DeepRgbRowToBgr(const uint16_t* rgb, int width, int depth, bool alpha, uint8_t* bgr) {
  const int samples = alpha ? 4 : 3;
  for (int x = 0; x < width; ++x, rgb += samples, bgr += 3) {
    // At depth 10 a sample of 512 becomes (130560 + 511) / 1023 = 128.
    const uint8_t r = SampleTo8Bits(rgb[0], depth), g = SampleTo8Bits(rgb[1], depth), b = SampleTo8Bits(rgb[2], depth);
    const uint8_t a = alpha ? SampleTo8Bits(rgb[3], depth) : 255;
    bgr[0] = a == 255 ? b : OntoWhite(b, a);
    bgr[1] = a == 255 ? g : OntoWhite(g, a);
    bgr[2] = a == 255 ? r : OntoWhite(r, a);
  }
}

}  // namespace kolbrix::formats
