/*
 * Cuts the overlap of an area and a bitmap out row by row into a separate bitmap, which replaces
 * the target only once it is complete.
 */
#include "view/PictureCrop.h"

#include <cstring>

namespace kolbrix::view {

using namespace formats;

bool CropBitmap(const TBitmap& source, const TRect& area, TBitmap& target) {
  const TRect kept = Intersect(area, Bounds(0, 0, source.Width(), source.Height()));
  if (kept.IsEmpty()) return false;
  TBitmap from;
  from.Assign(source);
  from.SetTransparent(false);
  if (TBitmap::BitsPerPixel(from.PixelFormat()) % 8 != 0) from.SetPixelFormat(pf24bit);
  const size_t pixelBytes = static_cast<size_t>(TBitmap::BitsPerPixel(from.PixelFormat()) / 8);
  TBitmap part(kept.Width(), kept.Height(), from.PixelFormat(), source.PixelBufferLimit());
  if (IsIndexed(from.PixelFormat())) part.SetPalette(from.GetPalette());
  const TBitmap& rows = from;
  for (int y = 0; y < kept.Height(); ++y)
    std::memcpy(part.ScanLine(y), rows.ScanLine(kept.Top + y) + pixelBytes * kept.Left, pixelBytes * kept.Width());
  // Assigned last, when nothing more is read from source, so target may be the same bitmap as
  // source.
  target.Assign(part);
  return true;
}

}  // namespace kolbrix::view
