/*
 * Both effects pass a small function on one pixel's three bytes to a shared loop, which converts
 * the bitmap, clips the zone and changes the remaining pixels in place.
 */
#include "view/ZoneEffects.h"

#include "view/PixelRows.h"
#include "view/SpatialRoutines.h"

namespace kolbrix::view {

namespace {

template <typename TPixelWork>
void ForEachZonePixel(formats::TBitmap& bitmap, const formats::TRect& zone, TPixelWork pixel) {
  // Comes before the empty-zone test, so even a zone wholly outside leaves the bitmap at 24 bits.
  EnsureTrueColor(bitmap);
  const formats::TRect inside = formats::Intersect(zone, {0, 0, bitmap.Width(), bitmap.Height()});
  if (inside.IsEmpty()) return;
  const TPixelRows rows(bitmap);
  for (int y = inside.Top; y < inside.Bottom; ++y)
    for (int x = inside.Left; x < inside.Right; ++x) pixel(rows.Pixel(x, y));
}

}  // namespace

void GrayZone(formats::TBitmap& bitmap, const formats::TRect& zone) {
  ForEachZonePixel(bitmap, zone, [](uint8_t* bgr) {
    // Summed as int, so 3 * 255 = 765 doesn't wrap.
    const uint8_t mean = static_cast<uint8_t>((bgr[0] + bgr[1] + bgr[2]) / 3);
    bgr[0] = bgr[1] = bgr[2] = mean;
  });
}

void NegativeZone(formats::TBitmap& bitmap, const formats::TRect& zone) {
  ForEachZonePixel(bitmap, zone, [](uint8_t* bgr) {
    for (int c = 0; c < 3; ++c) bgr[c] = static_cast<uint8_t>(255 - bgr[c]);
  });
}

}  // namespace kolbrix::view
