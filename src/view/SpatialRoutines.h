#pragma once

#include "formats/core/Bitmap.h"

// Spatial routines on 24-bit bitmaps, shared by the colorizer's spatial settings and the effect
// image's methods. A bitmap in another pixel format is converted to 24 bits first. The routines
// that work in place read a pixel's neighbours before writing it and visit rows top to bottom,
// pixels left to right, so later pixels read the already processed ones. Whatever the
// parameters, no routine reads or writes outside its bitmaps.
namespace kolbrix::view {

enum class TEmbossVariant {
  FullCoverage,  // every pixel, the last columns and row against their neighbour below/above
  MainArea,      // the last three columns and the last row keep their values
};

// c(x, y) := (c(x, y) + 255 - c(x + 3, y + 1)) >> 1. The full-coverage variant needs two rows
// and fails with "Indice ligne hors limites" on a bitmap one pixel high.
void EmbossBitmap(formats::TBitmap& bitmap, TEmbossVariant variant);

// Every size x size block from the top-left corner takes its top-left pixel; size <= 1 does
// nothing.
void MosaicBitmap(formats::TBitmap& bitmap, int size);

// Each pixel becomes the mean of the four corners at the given distance. Near the top and left
// edges a corner falls back to the pixel's own row or column, near the bottom and right edges
// to row H - y or column W - x; when that fall-back would lie past the last row or column
// (a distance at least the height or width, first row or column) the last one is used. A
// negative distance works as its absolute value, which gives the same corners.
void SplitBlurBitmap(formats::TBitmap& bitmap, int distance);

// amount + 1 passes of SplitBlurBitmap at distance 3; none when amount is negative.
void GaussianBlurBitmap(formats::TBitmap& bitmap, int amount);

// Each pixel of the rectangle (inclusive, limited to the inside of the one-pixel border) becomes
// the mean of its four edge neighbours.
void AntiAliasRect(formats::TBitmap& bitmap, int x1, int y1, int x2, int y2);

// Black outlines along colour boundaries, found on a copy reduced to a fixed 256-colour palette.
void TraceBitmap(formats::TBitmap& bitmap, int intensity);

// Fills the whole target (its size already set) from the source with bilinear interpolation in
// 15-bit fixed point. A source one pixel wide (high) uses its one column (row) for both
// neighbours.
void ResampleBilinear(const formats::TBitmap& source, formats::TBitmap& target);

// Copies tile onto target columns x rows times, the copy (c, r) with its top-left corner at
// (c * tile width, r * tile height), clipped at target's edges.
void DrawTiles(const formats::TBitmap& tile, formats::TBitmap& target, int columns, int rows);

// Converts the bitmap to 24 bits per pixel unless it already is.
void EnsureTrueColor(formats::TBitmap& bitmap);

}  // namespace kolbrix::view
