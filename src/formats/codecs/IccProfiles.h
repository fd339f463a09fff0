#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kolbrix::formats {

class TBitmap;
struct TPaletteEntry;

// Colours as the file states them: pixels described by an embedded ICC profile are converted to
// sRGB, the colours of the screen, with the perceptual intent of LittleCMS. Only RGB profiles
// are applied, to 24-bit pixels and to palettes; a profile that cannot be read, or of another
// colour space, leaves the colours as they are. Nothing happens without a profile.
void ConvertToSrgb(TBitmap& bitmap, const std::vector<uint8_t>& profile);
void ConvertToSrgb(std::vector<TPaletteEntry>& palette, const std::vector<uint8_t>& profile);

}  // namespace kolbrix::formats
