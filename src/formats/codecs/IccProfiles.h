#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kolbrix::formats {

class TBitmap;
struct TPaletteEntry;

// Colours as the file states them: pixels described by an embedded ICC profile are converted to
// sRGB, the colours of the screen, with the perceptual intent of LittleCMS. An RGB profile
// converts 24- and 32-bit pixels (their opacity kept) and palettes. A grey profile converts grey
// levels, which every picture stores with equal red, green and blue (24-bit pixels, or a palette
// of grey levels): each channel goes through the profile's 256 levels, so grey stays grey. A
// profile that cannot be read, or of another colour space, leaves the colours as they are.
// Nothing happens without a profile. An indexed bitmap has its palette converted.
void ConvertToSrgb(TBitmap& bitmap, const std::vector<uint8_t>& profile);
void ConvertToSrgb(std::vector<TPaletteEntry>& palette, const std::vector<uint8_t>& profile);

// How a row of inks is stored: 8- or 16-bit samples, cyan first; extra samples after the four
// inks are passed over. Inverted inks (255 = no ink) are how Adobe's programs write CMYK JPEG.
struct TInkLayout {
  int BytesPerSample = 1;
  int ExtraSamples = 0;
  bool Inverted = false;
  bool BigEndian = false;  // of 16-bit samples
};

// Inks described by an embedded CMYK profile, turned into sRGB colours as they are decoded.
// Empty (false) when the profile is absent, unreadable or not a CMYK one: the reader then makes
// its colours as it does without a profile. LittleCMS gives the colours of a grid of inks once;
// the inks of each pixel are interpolated in it, several times faster than a transform of each
// pixel. 16-bit inks come to 8 bits first, rounded.
class TInkConverter {
 public:
  TInkConverter() = default;
  TInkConverter(const std::vector<uint8_t>& profile, const TInkLayout& layout);

  explicit operator bool() const { return !grid_.empty(); }
  // count pixels of inks into blue, green, red.
  void ToBgr(const uint8_t* inks, uint8_t* bgr, size_t count) const;

 private:
  uint8_t Ink(const uint8_t* pixel, int index) const;
  void Interpolate(const uint8_t* inks, uint8_t* bgr) const;

  TInkLayout layout_;
  // Blue, green and red of 16 bits at each node, cyan varying fastest, then magenta, yellow, black.
  std::vector<uint16_t> grid_;
};

}  // namespace kolbrix::formats
