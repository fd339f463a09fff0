/*
 * Works out the rectangles for a report's picture item, in whole pixels, for the screen and for a
 * page device. The screen path shrinks the picture's size if asked and leaves the placing to
 * DrawRect. The print path turns the item's box from report units into device pixels, then picks
 * one of three outcomes: fill the box, fit the picture into it, or place it at its screen size.
 * The helpers share no state, and their floating-point results become integers through one
 * clamping conversion.
 */
#include "view/ReportImageLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "view/DrawRect.h"

namespace kolbrix::view {

using formats::TRect;

namespace {

constexpr long double kUnitsPerInch = 254.0L;

// Converting a NaN or an out-of-range floating value to int is undefined in C++, so NaN becomes 0
// and the rest is held to the int limits first.
int ClampToInt(long double value) {
  constexpr long double kLow = std::numeric_limits<int>::min();
  constexpr long double kHigh = std::numeric_limits<int>::max();
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(value, kLow, kHigh));
}

// To the nearest integer, ties to even (the default rounding mode).
int RoundToInt(long double value) { return ClampToInt(std::nearbyint(value)); }
int TruncToInt(long double value) { return ClampToInt(std::trunc(value)); }

int UnitsToPixels(double units, double pixelsPerInch) {
  return RoundToInt(units * static_cast<long double>(pixelsPerInch) / kUnitsPerInch);
}

// The shrinking fit of the on-screen paint: first to the item's width, then to its height.
void ShrinkToItem(int& w, int& h, int itemWidth, int itemHeight) {
  // The height test uses the height already reduced here: 400 x 300 in a 200 x 100 item becomes
  // 200 x 150, then 133 x 100. Each ratio must be taken before its divisor is overwritten.
  if (itemWidth < w) {
    h = RoundToInt(static_cast<long double>(itemWidth) / w * h);
    w = itemWidth;
  }
  if (itemHeight < h) {
    w = RoundToInt(static_cast<long double>(itemHeight) / h * w);
    h = itemHeight;
  }
}

// The picture fitted into the box with its aspect kept, centred along the side it leaves free.
TRect FitIntoBox(const TRect& box, int pictureWidth, int pictureHeight) {
  const long double boxWidth = box.Width();
  const long double boxHeight = box.Height();
  if (pictureWidth <= 0 || pictureHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) return box;
  // The side with the larger ratio fills the box. For 400 x 300 in a 200 x 200 box, 2 > 1.5, so
  // the width is filled, h is 150 and t is 25. Truncating keeps the result inside the box; an odd
  // spare pixel falls at the bottom or right.
  if (pictureWidth / boxWidth > pictureHeight / boxHeight) {
    const int h = TruncToInt(boxWidth * pictureHeight / pictureWidth);
    const int t = TruncToInt((boxHeight - h) / 2);
    return {box.Left, box.Top + t, box.Right, box.Top + t + h};
  }
  const int w = TruncToInt(boxHeight * pictureWidth / pictureHeight);
  const int t = TruncToInt((boxWidth - w) / 2);
  return {box.Left + t, box.Top, box.Left + t + w, box.Bottom};
}

// One length of the picture as printed at the size it has on the screen.
int NaturalLength(int pixels, double screenPixelsPerInch, double devicePixelsPerInch) {
  const long double units = pixels / static_cast<long double>(screenPixelsPerInch) * kUnitsPerInch;
  return RoundToInt(units * (devicePixelsPerInch / kUnitsPerInch));
}

}  // namespace

TRect ReportImagePaintRect(const TReportImageSettings& settings, int pictureWidth, int pictureHeight, int itemWidth,
                           int itemHeight) {
  int w = pictureWidth;
  int h = pictureHeight;
  if (settings.Stretch) ShrinkToItem(w, h, itemWidth, itemHeight);
  return DrawRect(TViewLayout{.Center = settings.Center}, w, h, itemWidth, itemHeight);
}

// The origin comes off after rounding, so it shifts positions by whole pixels.
int TReportDevice::PositionX(double units) const { return UnitsToPixels(units, PixelsPerInchX) - OriginX; }
int TReportDevice::PositionY(double units) const { return UnitsToPixels(units, PixelsPerInchY) - OriginY; }
int TReportDevice::LengthX(double units) const { return UnitsToPixels(units, PixelsPerInchX); }
int TReportDevice::LengthY(double units) const { return UnitsToPixels(units, PixelsPerInchY); }

int TReportImageItem::ScreenWidth(double screenPixelsPerInch) const {
  return UnitsToPixels(Width, screenPixelsPerInch);
}
int TReportImageItem::ScreenHeight(double screenPixelsPerInch) const {
  return UnitsToPixels(Height, screenPixelsPerInch);
}

TReportImagePrint ReportImagePrintRect(const TReportImageItem& item, double bandLeft, double bandTop, int pictureWidth,
                                       int pictureHeight, double screenPixelsPerInch, const TReportDevice& device) {
  // Each edge is rounded from its own position, so the box can differ by a pixel from the rounded
  // length: at 96 pixels per inch, 20 to 30 units gives 8 to 11, while a length of 10 gives 4.
  const TRect box{device.PositionX(item.Left + bandLeft), device.PositionY(item.Top + bandTop),
                  device.PositionX(item.Left + item.Width + bandLeft),
                  device.PositionY(item.Top + item.Height + bandTop)};
  if (pictureWidth <= 0 || pictureHeight <= 0) return {TReportImageDraw::FillBox, box, box};

  // The comparison is in screen pixels, so the printer's resolution has no say in whether the
  // picture is fitted.
  const bool largerThanItem =
      pictureHeight > item.ScreenHeight(screenPixelsPerInch) || pictureWidth > item.ScreenWidth(screenPixelsPerInch);
  if (item.Settings.Stretch && largerThanItem)
    return {TReportImageDraw::Fitted, box, FitIntoBox(box, pictureWidth, pictureHeight)};

  // 64-bit values keep the sums below from overflowing before they are clamped.
  const int64_t w = NaturalLength(pictureWidth, screenPixelsPerInch, device.PixelsPerInchX);
  const int64_t h = NaturalLength(pictureHeight, screenPixelsPerInch, device.PixelsPerInchY);
  int64_t dx = 0;
  int64_t dy = 0;
  if (item.Settings.Center) {
    // Negative when the picture is larger than the item, which then overhangs on both sides.
    dx = (device.LengthX(item.Width) - w) / 2;
    dy = (device.LengthY(item.Height) - h) / 2;
  }
  const TRect target{ClampToInt(box.Left + dx), ClampToInt(box.Top + dy), ClampToInt(box.Left + dx + w),
                     ClampToInt(box.Top + dy + h)};
  return {TReportImageDraw::NaturalSize, box, target};
}

}  // namespace kolbrix::view
