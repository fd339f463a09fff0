/*
 * Builds the fixed palettes and finds the entry nearest to a colour. The fixed palettes are made
 * on the first call and then shared by reference. TNearestColorMap looks for an exact entry first
 * and otherwise answers from a cache that NearestPaletteIndex fills.
 */
#include "formats/core/Palettes.h"

#include <algorithm>
#include <limits>

namespace kolbrix::formats {

namespace {

// Takes the colour as 0xRRGGBB, so 0xA6CAF0 gives red 0xA6, green 0xCA and blue 0xF0.
TPaletteEntry Entry(uint32_t rgb) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 0};
}

TPalette Entries(std::initializer_list<uint32_t> colors) {
  TPalette palette;
  for (uint32_t c : colors) palette.push_back(Entry(c));
  return palette;
}

// Ten system colours, 216 cube colours and 20 greys make 246 entries, and the last ten system
// colours bring them to 256.
TPalette MakeHalftone() {
  const TPalette& system = SystemColors20();
  TPalette palette(system.begin(), system.begin() + 10);
  static const uint8_t kLevels[6] = {0, 51, 102, 153, 204, 255};
  // Red runs fastest, so the cube colour with level numbers r, g and b lies at index 10 + r + 6g +
  // 36b.
  for (uint8_t b : kLevels)
    for (uint8_t g : kLevels)
      for (uint8_t r : kLevels) palette.push_back({r, g, b, 0});
  // Greys between the cube's own grey levels fill the rest.
  for (int i = 1; palette.size() < 246; ++i) {
    // The greys run from 12 at i = 1 to 242 at i = 20.
    const int level = i * 255 / 21;
    if (level % 51 == 0) continue;
    palette.push_back({static_cast<uint8_t>(level), static_cast<uint8_t>(level), static_cast<uint8_t>(level), 0});
  }
  palette.insert(palette.end(), system.begin() + 10, system.end());
  return palette;
}

int Distance(const TPaletteEntry& e, int red, int green, int blue) {
  const int dr = e.peRed - red, dg = e.peGreen - green, db = e.peBlue - blue;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

const TPalette& SystemPalette16() {
  static const TPalette palette =
      Entries({0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0xFF0000,
               0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF});
  return palette;
}

// These are the colours of SystemPalette16 with four more at indexes 8 to 11, so grey 0x808080
// moves from index 8 to 12.
const TPalette& SystemColors20() {
  static const TPalette palette =
      Entries({0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
               0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF});
  return palette;
}

const TPalette& HalftonePalette256() {
  static const TPalette palette = MakeHalftone();
  return palette;
}

const TPalette& MonochromePalette() {
  static const TPalette palette = Entries({0x000000, 0xFFFFFF});
  return palette;
}

TPalette GreyPalette(int count) {
  TPalette palette;
  for (int i = 0; i < count; ++i) {
    // A count of 4 gives 0, 85, 170 and 255; a count of 1 gets black, as the division would be by
    // zero.
    const auto level = static_cast<uint8_t>(count > 1 ? i * 255 / (count - 1) : 0);
    palette.push_back({level, level, level, 0});
  }
  return palette;
}

int NearestPaletteIndex(const TPalette& palette, TColor color) {
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  // An exact match ends the search early. An empty palette gives 0, which is then no valid index.
  for (size_t i = 0; i < palette.size() && bestDistance > 0; ++i) {
    const int d = Distance(palette[i], GetRValue(color), GetGValue(color), GetBValue(color));
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

namespace {

// Keeps the top five bits of each channel, so 8 x 8 x 8 neighbouring colours share a cell and
// white falls in the last one, 32767.
size_t CellOf(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<size_t>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
}

}  // namespace

// The map keeps a reference to the palette, which must outlive it and stay unchanged.
TNearestColorMap::TNearestColorMap(const TPalette& palette)
    : palette_(palette), cache_(32768, -1), firstInCell_(32768, -1), nextInCell_(palette.size(), -1) {
  // Going backwards and putting each entry at the head leaves every list in rising order, so of
  // equal entries the lowest index is found. Index returns a byte, hence the limit of 256.
  for (size_t i = std::min<size_t>(palette.size(), 256); i-- > 0;) {
    int16_t& first = firstInCell_[CellOf(palette[i].peRed, palette[i].peGreen, palette[i].peBlue)];
    nextInCell_[i] = first;
    first = static_cast<int16_t>(i);
  }
}

uint8_t TNearestColorMap::Index(uint8_t red, uint8_t green, uint8_t blue) {
  const size_t key = CellOf(red, green, blue);
  // This must come before the cache, whose one answer per cell may be a different entry from the
  // exact one.
  for (int16_t i = firstInCell_[key]; i >= 0; i = nextInCell_[static_cast<size_t>(i)]) {
    const TPaletteEntry& e = palette_[static_cast<size_t>(i)];
    if (e.peRed == red && e.peGreen == green && e.peBlue == blue) return static_cast<uint8_t>(i);
  }
  // -1 marks a cell not yet asked for; the full search runs once per cell. Since Index writes
  // here, threads sharing a map need a lock.
  int16_t& cached = cache_[key];
  if (cached < 0) {
    // The cell's centre stands for every colour of the cell.
    cached = static_cast<int16_t>(
        NearestPaletteIndex(palette_, RGB((red & 0xF8) | 4, (green & 0xF8) | 4, (blue & 0xF8) | 4)));
  }
  return static_cast<uint8_t>(cached);
}

}  // namespace kolbrix::formats
