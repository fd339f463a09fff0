/*
 * Turns the graphic layer's bitmaps and other graphics into QImages. BitmapImage is the base: it
 * wraps the bitmap's rows or, for 4-bit pixels, unpacks them. TransparentBitmapImage converts that
 * result and clears one key colour, while TransparentGraphicImage works out opacity by comparing
 * two renderings of the graphic.
 */
#include "platform/BitmapImage.h"

#include <algorithm>

#include "formats/core/Canvas.h"

namespace kolbrix::platform {

using namespace formats;

namespace {

// Returns exactly count entries whatever the palette's size: surplus colours are dropped and
// missing ones are black, so a pixel index within the depth finds an entry.
QList<QRgb> ColorTable(const TBitmap& bitmap, int count) {
  const TPalette palette = bitmap.GetPalette();
  QList<QRgb> table(count, qRgb(0, 0, 0));
  for (int i = 0; i < count && i < static_cast<int>(palette.size()); ++i)
    table[i] = qRgb(palette[i].peRed, palette[i].peGreen, palette[i].peBlue);
  return table;
}

QImage Unpack4Bit(const TBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_Indexed8);
  image.setColorTable(ColorTable(bitmap, 16));
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* source = bitmap.ScanLine(y);
    uchar* target = image.scanLine(y);
    // The left pixel of a pair is in the high half of the byte: 0x3A gives 3 at even x and 10 at
    // odd x.
    for (int x = 0; x < bitmap.Width(); ++x) target[x] = (x & 1) ? source[x / 2] & 0x0F : source[x / 2] >> 4;
  }
  return image;
}

// The rows must lie in one block, top row first and BytesPerScanLine apart. The const pointer
// makes the image read-only: changing its pixels through QImage first makes a private copy.
QImage SharedImage(const TBitmap& bitmap, QImage::Format format) {
  return QImage(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.BytesPerScanLine(), format);
}

}  // namespace

QImage BitmapImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return {};
  switch (bitmap.PixelFormat()) {
    case pf1bit: {
      QImage image = SharedImage(bitmap, QImage::Format_Mono);
      image.setColorTable(ColorTable(bitmap, 2));
      return image;
    }
    case pf4bit: return Unpack4Bit(bitmap);
    case pf8bit: {
      QImage image = SharedImage(bitmap, QImage::Format_Indexed8);
      image.setColorTable(ColorTable(bitmap, 256));
      return image;
    }
    case pf15bit: return SharedImage(bitmap, QImage::Format_RGB555);
    case pf16bit: return SharedImage(bitmap, QImage::Format_RGB16);
    case pf32bit: return SharedImage(bitmap, QImage::Format_RGB32);
    // Whatever is not listed above is read as three bytes a pixel, blue first; a new pixel format
    // of another layout needs its own case.
    default: return SharedImage(bitmap, QImage::Format_BGR888);
  }
}

// The result refers either to graphic or to scratch, so both must outlive its use. Scratch is left
// untouched when the graphic is already a bitmap.
const TBitmap& BitmapOf(const TGraphic& graphic, TBitmap& scratch) {
  if (graphic.InheritsFrom(TBitmap::ClassInfo())) return static_cast<const TBitmap&>(graphic);
  DrawOntoWhite(graphic, scratch);
  return scratch;
}

QImage TransparentBitmapImage(const TBitmap& bitmap) {
  QImage image = BitmapImage(bitmap).convertToFormat(QImage::Format_ARGB32);
  const TColor key = bitmap.TransparentColor();
  // qRgb sets alpha to 255, so this equals an opaque pixel of exactly the key colour.
  const QRgb transparent = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
  for (int y = 0; y < image.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (row[x] == transparent) row[x] = 0;
  }
  return image;
}

QImage TransparentGraphicImage(const TGraphic& graphic) {
  // Drawn once onto white and once onto black: where the two differ, the background shows
  // through, and over black each pixel is its colour already multiplied by its opacity.
  TBitmap overWhite, overBlack(graphic.Width(), graphic.Height(), pf24bit);
  DrawOntoWhite(graphic, overWhite);
  // Nothing fills overBlack first: the method depends on a new bitmap starting out black.
  overBlack.Canvas().Draw(0, 0, graphic);
  QImage image(graphic.Width(), graphic.Height(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* white = overWhite.ScanLine(y);
    const uint8_t* black = overBlack.ScanLine(y);
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x, white += 3, black += 3) {
      // An unpainted pixel is 255 on white and 0 on black, giving alpha 0; an opaque one is equal
      // on both, giving 255. With 227 and 100 as the widest gap, alpha is 128. The 0 in the list
      // keeps alpha from passing 255 where black comes out lighter.
      const int alpha = 255 - std::max({white[0] - black[0], white[1] - black[1], white[2] - black[2], 0});
      // Premultiplied channels may not exceed alpha, hence the min. The rows are stored blue,
      // green, red, so index 2 is red.
      row[x] =
          qRgba(std::min<int>(black[2], alpha), std::min<int>(black[1], alpha), std::min<int>(black[0], alpha), alpha);
    }
  }
  return image;
}

}  // namespace kolbrix::platform
