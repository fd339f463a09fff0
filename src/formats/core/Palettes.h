#pragma once

#include <cstdint>

#include "formats/core/Graphic.h"

namespace kolbrix::formats {

// The 16 colours of the system palette, in their standard order.
const TPalette& SystemPalette16();
// The 20 static system colours: the first ten and the last ten entries of a 256-entry screen palette.
const TPalette& SystemColors20();
// A fixed 256-colour palette spread over the colour cube, made for showing true colour on an
// 8-bit screen.
const TPalette& HalftonePalette256();
// Two entries, black and white.
const TPalette& MonochromePalette();
// count evenly spaced grey levels from black to white.
TPalette GreyPalette(int count);

// The index of the entry nearest to color (squared distance, first entry on ties).
int NearestPaletteIndex(const TPalette& palette, TColor color);

// Nearest-entry lookup with a cache over the 15-bit colour space, for mapping many pixels. A
// colour the palette holds always maps to its own entry.
class TNearestColorMap {
 public:
  explicit TNearestColorMap(const TPalette& palette);
  uint8_t Index(uint8_t red, uint8_t green, uint8_t blue);

 private:
  const TPalette& palette_;
  std::vector<int16_t> cache_;
  // The palette's entries by 15-bit cell: the first of each cell, then the next of the same cell.
  std::vector<int16_t> firstInCell_;
  std::vector<int16_t> nextInCell_;
};

}  // namespace kolbrix::formats
