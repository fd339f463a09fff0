/*
 * Blends a premultiplied cursor image into a bitmap in place. The cursor's corner is first worked
 * out in bitmap coordinates, then the loops are limited to the rows and columns that both images
 * share.
 */
#include "screen/core/ScreenCapture.h"

#include <algorithm>

namespace kolbrix::screen {

void DrawCursorImage(formats::TBitmap& bitmap, const TCursorImage& cursor, formats::TPoint origin) {
  const int bytesPerPixel = formats::TBitmap::BitsPerPixel(bitmap.PixelFormat()) / 8;
  if (bitmap.Empty() || (bytesPerPixel != 3 && bytesPerPixel != 4)) return;
  const int left = cursor.Position.X - cursor.Hotspot.X - origin.X;
  const int top = cursor.Position.Y - cursor.Hotspot.Y - origin.Y;
  // A cursor that starts 3 rows above the bitmap has top = -3, so drawing begins at cursor row 3
  // on bitmap row 0. Without overlap the range is empty and nothing is drawn.
  const int firstRow = std::max(0, -top), lastRow = std::min(cursor.Height, bitmap.Height() - top);
  const int firstColumn = std::max(0, -left), lastColumn = std::min(cursor.Width, bitmap.Width() - left);
  for (int row = firstRow; row < lastRow; ++row) {
    uint8_t* target = bitmap.ScanLine(top + row) + static_cast<ptrdiff_t>(left + firstColumn) * bytesPerPixel;
    const uint32_t* source = cursor.Argb.data() + static_cast<size_t>(row) * cursor.Width;
    for (int column = firstColumn; column < lastColumn; ++column, target += bytesPerPixel) {
      const uint32_t pixel = source[column];
      const uint32_t keep = 255 - (pixel >> 24);
      // Premultiplied: the cursor's channel plus what it lets through of the screen's.
      for (int channel = 0; channel < 3; ++channel) {
        const uint32_t value = (pixel >> (8 * channel)) & 0xFF;
        // Adding 127 rounds the division to nearest: with alpha 128, a cursor channel of 100 over
        // 200 gives 100 + 100 = 200. The cap stops a channel larger than its alpha from wrapping
        // round.
        target[channel] = static_cast<uint8_t>(std::min<uint32_t>(255, value + (target[channel] * keep + 127) / 255));
      }
    }
  }
}

}  // namespace kolbrix::screen
