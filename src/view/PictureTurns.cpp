/*
 * Turns a picture by quarter or half turns into another picture, and mirrors one in place. Both
 * work on a 24-bit copy: quarter turns move every pixel through TurnPixels with a pair of
 * coordinate mappings, and the half turn reuses the two mirror routines. The finished bitmap is
 * handed over only at the end, so an error before then leaves the destination as it was.
 */
#include "view/PictureTurns.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "view/PixelRows.h"

namespace kolbrix::view {

using namespace formats;

namespace {

// Pixels are moved in square tiles, so that the rows of the source and of the target that one
// tile touches stay in the processor's cache.
constexpr int kTile = 64;

// Source pixel (x, y) goes to target row rowOf(x), column columnOf(y).
template <typename RowOf, typename ColumnOf>
void TurnPixels(const TBitmap& source, TBitmap& target, RowOf rowOf, ColumnOf columnOf) {
  const int width = source.Width(), height = source.Height();
  const TConstPixelRows from(source);
  std::vector<uint8_t*> to(static_cast<size_t>(width));
  // A source column becomes a target row, so the row pointers are fetched once per column instead
  // of once per pixel.
  for (int x = 0; x < width; ++x) to[static_cast<size_t>(x)] = target.ScanLine(rowOf(x));
  for (int tileY = 0; tileY < height; tileY += kTile) {
    const int endY = std::min(height, tileY + kTile);
    for (int tileX = 0; tileX < width; tileX += kTile) {
      const int endX = std::min(width, tileX + kTile);
      for (int y = tileY; y < endY; ++y) {
        const uint8_t* pixel = from[y] + 3 * tileX;
        const size_t column = 3 * static_cast<size_t>(columnOf(y));
        for (int x = tileX; x < endX; ++x, pixel += 3) std::memcpy(to[static_cast<size_t>(x)] + column, pixel, 3);
      }
    }
  }
}

// The picture's pixels as they show, at 24 bits: a bitmap's own pixels whatever its transparent
// switch, any other graphic drawn onto white.
void ShownPixels(const TGraphic& graphic, TBitmap& pixels) {
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&graphic)) {
    pixels.Assign(*bitmap);
    pixels.SetTransparent(false);
    pixels.SetPixelFormat(pf24bit);
  } else {
    DrawOntoWhite(graphic, pixels);
  }
}

void MirrorColumns(TBitmap& bitmap) {
  const TPixelRows rows(bitmap);
  for (int y = 0; y < rows.Height(); ++y)
    for (int left = 0, right = rows.Width() - 1; left < right; ++left, --right)
      std::swap_ranges(rows.Pixel(left, y), rows.Pixel(left, y) + 3, rows.Pixel(right, y));
}

void MirrorRows(TBitmap& bitmap) {
  const TPixelRows rows(bitmap);
  const size_t bytes = 3 * static_cast<size_t>(rows.Width());
  for (int top = 0, bottom = rows.Height() - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(rows[top], rows[top] + bytes, rows[bottom]);
}

void TurnQuarter(int angle, const TBitmap& from, TBitmap& turned) {
  const int width = from.Width(), height = from.Height();
  turned.SetPixelFormat(pf24bit);
  turned.SetSize(height, width);
  // At 90 the top left pixel of a 3 x 2 picture goes to row 0, column 1, the top right corner,
  // which is a clockwise turn; at -90 it goes to row 2, column 0.
  if (angle == 90)
    TurnPixels(
        from, turned, [](int x) { return x; }, [height](int y) { return height - 1 - y; });
  else
    TurnPixels(
        from, turned, [width](int x) { return width - 1 - x; }, [](int y) { return y; });
}

// Two mirrorings make a half turn, (x, y) going to (width - 1 - x, height - 1 - y); from is
// overwritten on the way.
void TurnHalf(TBitmap& from, TBitmap& turned) {
  MirrorColumns(from);
  MirrorRows(from);
  turned.Assign(from);
  turned.SetTransparent(false);
}

}  // namespace

void RotateBitmap(int angle, const TPicture& source, TPicture& target) {
  if (angle != 90 && angle != -90 && angle != 180)
    throw Exception(FormatText("Angle de rotation incorrect (%d)", angle));
  TBitmap turned;
  {
    // Limited to this block so that the working copy is freed before target takes the result.
    TBitmap from;
    if (const TGraphic* graphic = source.Graphic()) from.Assign(*graphic);
    from.SetPixelFormat(pf24bit);
    if (angle == 180)
      TurnHalf(from, turned);
    else
      TurnQuarter(angle, from, turned);
  }
  target.SetGraphic(&turned);
}

void MirrorPicture(TPicture& picture, TMirrorKind kind) {
  TGraphic* graphic = picture.Graphic();
  if (!graphic) return;
  TBitmap mirrored;
  ShownPixels(*graphic, mirrored);
  if (kind == mkLeftRight)
    MirrorColumns(mirrored);
  else
    MirrorRows(mirrored);
  // The pixels go back into the existing graphic object, which is not replaced by a bitmap.
  graphic->Assign(mirrored);
}

}  // namespace kolbrix::view
