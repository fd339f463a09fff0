#pragma once

#include "formats/core/Bitmap.h"

namespace kolbrix::view {

// Resamples source to width x height with a separable Lanczos filter of three lobes: one pass
// down the columns, then one along each row, from weights worked out once per axis. When a side
// shrinks the filter widens by the same factor, so that detail finer than the new pixels is
// averaged away instead of turning into moiré. Weights that fall outside the picture are
// dropped and the others scaled to add up to one, so the edges keep their colour.
//
// 24-bit and 32-bit pixels and 8-bit grey levels keep their format; any other format comes out
// at 24 bits. The result keeps the source's pixel-buffer limit and is refused as the bitmap
// refuses any picture above it. threads > 1 shares the rows among that many threads.
void ResampleBitmap(const formats::TBitmap& source, int width, int height, formats::TBitmap& target, int threads = 1);

}  // namespace kolbrix::view
