/*
 * Rearranges stored pixels into the rows to be shown for an EXIF orientation. TurnUpright makes a
 * bitmap of the picture's graphic, OrientPixels brings it to whole bytes per pixel and sizes the
 * result, and Orient picks the row or the column loop. The loops are templates on the pixel size,
 * so each pixel copy has a constant length.
 */
#include "formats/core/Orientation.h"

#include <cstring>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/Picture.h"

namespace kolbrix::formats {

namespace {

// Relies on the four orientations that exchange width and height being numbered 5 to 8 without a
// gap.
bool SwapsSides(int orientation) { return orientation >= orTransposed && orientation <= orQuarterTurnCCW; }

// Rows that stay rows (orientations 1 to 4): each output row is one stored row, maybe mirrored.
template <size_t kPixelBytes>
void OrientRows(const TBitmap& stored, int orientation, TBitmap& upright) {
  const int width = stored.Width(), height = stored.Height();
  const bool mirrored = orientation == orMirrored || orientation == orHalfTurn;
  // A half turn is both mirrored and flipped: its first output row is the last stored row read
  // from right to left.
  const bool flipped = orientation == orHalfTurn || orientation == orFlipped;
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = stored.ScanLine(flipped ? height - 1 - y : y);
    uint8_t* target = upright.ScanLine(y);
    if (!mirrored) {
      std::memcpy(target, source, static_cast<size_t>(width) * kPixelBytes);
      continue;
    }
    for (int x = 0; x < width; ++x)
      std::memcpy(target + x * kPixelBytes, source + (width - 1 - x) * kPixelBytes, kPixelBytes);
  }
}

// Rows that become columns (orientations 5 to 8): output row y is stored column y or its mirror.
template <size_t kPixelBytes>
void OrientColumns(const TBitmap& stored, int orientation, TBitmap& upright) {
  const int width = stored.Width(), height = stored.Height();
  // Each output row takes one pixel from every stored row, so the row addresses are looked up once
  // rather than for each pixel.
  std::vector<const uint8_t*> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = stored.ScanLine(y);
  const bool columnsReversed = orientation == orTransversed || orientation == orQuarterTurnCCW;
  // For a quarter turn clockwise only the rows are reversed: of a stored picture 3 wide and 2
  // high, the first output pixel is row 1, column 0, the bottom left corner.
  const bool rowsReversed = orientation == orQuarterTurnCW || orientation == orTransversed;
  for (int y = 0; y < width; ++y) {
    const size_t column = static_cast<size_t>(columnsReversed ? width - 1 - y : y) * kPixelBytes;
    uint8_t* target = upright.ScanLine(y);
    for (int x = 0; x < height; ++x, target += kPixelBytes)
      std::memcpy(target, rows[static_cast<size_t>(rowsReversed ? height - 1 - x : x)] + column, kPixelBytes);
  }
}

template <size_t kPixelBytes>
void Orient(const TBitmap& stored, int orientation, TBitmap& upright) {
  if (SwapsSides(orientation))
    OrientColumns<kPixelBytes>(stored, orientation, upright);
  else
    OrientRows<kPixelBytes>(stored, orientation, upright);
}

}  // namespace

void OrientPixels(const TBitmap& stored, int orientation, TBitmap& upright) {
  if (orientation < orNormal || orientation > orQuarterTurnCCW || orientation == orNormal || stored.Empty()) {
    upright.Assign(stored);
    upright.SetOrientation(orNormal);
    return;
  }
  TBitmap source;
  source.Assign(stored);
  // Below 8 bits several pixels share a byte, which the loops cannot copy one by one.
  if (TBitmap::BitsPerPixel(source.PixelFormat()) < 8) source.SetPixelFormat(pf24bit);
  const int pixelBytes = TBitmap::BitsPerPixel(source.PixelFormat()) / 8;
  TBitmap result;
  result.SetPixelFormat(source.PixelFormat());
  // Indexed pixels are copied as indexes, so they keep their colours only with the same palette.
  if (IsIndexed(source.PixelFormat())) result.SetPalette(source.GetPalette());
  if (SwapsSides(orientation))
    result.SetSize(source.Height(), source.Width());
  else
    result.SetSize(source.Width(), source.Height());
  switch (pixelBytes) {
    case 1: Orient<1>(source, orientation, result); break;
    case 2: Orient<2>(source, orientation, result); break;
    case 3: Orient<3>(source, orientation, result); break;
    default: Orient<4>(source, orientation, result); break;
  }
  // upright is written only now, after the last read of the stored pixels.
  upright.Assign(result);
}

void TurnUpright(TPicture& picture) {
  const TGraphic* graphic = picture.Graphic();
  if (!graphic || graphic->Empty() || graphic->Orientation() == orNormal) return;
  TBitmap stored;
  // An opaque bitmap is copied as it is; everything else is drawn onto white first.
  const auto* bitmap = dynamic_cast<const TBitmap*>(graphic);
  if (bitmap && !bitmap->Transparent())
    stored.Assign(*bitmap);
  else
    DrawOntoWhite(*graphic, stored);
  TBitmap upright;
  OrientPixels(stored, graphic->Orientation(), upright);
  // SetGraphic clones the local bitmap and drops the old graphic, so graphic must not be used
  // after this.
  picture.SetGraphic(&upright);
}

}  // namespace kolbrix::formats
