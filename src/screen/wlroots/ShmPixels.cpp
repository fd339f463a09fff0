#include "screen/wlroots/ShmPixels.h"

#include <wayland-client-protocol.h>

namespace kolbrix::screen::wlroots {

namespace {

// Where red, green and blue lie in one pixel: byte offsets of 8-bit formats, or bit shifts of
// 10-bit channels in a little-endian 32-bit word. Formats are named by DRM's convention: the
// letters from the word's highest bits down, so XRGB8888 is blue, green, red, pad in memory.
struct TLayout {
  uint32_t Format;
  int Bytes;
  bool TenBits;
  int Red, Green, Blue;
};

constexpr TLayout kLayouts[] = {
    {WL_SHM_FORMAT_XRGB8888, 4, false, 2, 1, 0},     {WL_SHM_FORMAT_ARGB8888, 4, false, 2, 1, 0},
    {WL_SHM_FORMAT_XBGR8888, 4, false, 0, 1, 2},     {WL_SHM_FORMAT_ABGR8888, 4, false, 0, 1, 2},
    {WL_SHM_FORMAT_RGBX8888, 4, false, 3, 2, 1},     {WL_SHM_FORMAT_RGBA8888, 4, false, 3, 2, 1},
    {WL_SHM_FORMAT_BGRX8888, 4, false, 1, 2, 3},     {WL_SHM_FORMAT_BGRA8888, 4, false, 1, 2, 3},
    {WL_SHM_FORMAT_RGB888, 3, false, 2, 1, 0},       {WL_SHM_FORMAT_BGR888, 3, false, 0, 1, 2},
    {WL_SHM_FORMAT_XRGB2101010, 4, true, 20, 10, 0}, {WL_SHM_FORMAT_ARGB2101010, 4, true, 20, 10, 0},
    {WL_SHM_FORMAT_XBGR2101010, 4, true, 0, 10, 20}, {WL_SHM_FORMAT_ABGR2101010, 4, true, 0, 10, 20},
};

const TLayout* Find(uint32_t format) {
  for (const TLayout& layout : kLayouts)
    if (layout.Format == format) return &layout;
  return nullptr;
}

// The top 8 of 10 bits, as the peers reduce deep colour.
uint8_t TenBitChannel(uint32_t word, int shift) { return static_cast<uint8_t>((word >> shift & 0x3FF) >> 2); }

}  // namespace

int ShmBytesPerPixel(uint32_t format) {
  const TLayout* layout = Find(format);
  return layout ? layout->Bytes : 0;
}

void ShmRowToBgr(uint32_t format, const uint8_t* pixels, int width, uint8_t* bgr) {
  const TLayout& layout = *Find(format);
  for (int x = 0; x < width; ++x, pixels += layout.Bytes, bgr += 3) {
    if (layout.TenBits) {
      const uint32_t word = static_cast<uint32_t>(pixels[0]) | static_cast<uint32_t>(pixels[1]) << 8 |
                            static_cast<uint32_t>(pixels[2]) << 16 | static_cast<uint32_t>(pixels[3]) << 24;
      bgr[0] = TenBitChannel(word, layout.Blue);
      bgr[1] = TenBitChannel(word, layout.Green);
      bgr[2] = TenBitChannel(word, layout.Red);
    } else {
      bgr[0] = pixels[layout.Blue];
      bgr[1] = pixels[layout.Green];
      bgr[2] = pixels[layout.Red];
    }
  }
}

}  // namespace kolbrix::screen::wlroots
