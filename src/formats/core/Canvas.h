#pragma once

#include "formats/core/Graphic.h"

namespace kolbrix::formats {

class TBitmap;

enum TBrushStyle { bsSolid, bsClear };
enum TPenStyle { psSolid, psClear };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

// Software drawing on a bitmap. Coordinates outside the bitmap are clipped; rectangles exclude
// their right and bottom edges.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& target) : target_(target) {}

  TPen Pen;
  TBrush Brush;

  TBitmap& Target() const { return target_; }
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  void FillRect(const TRect& rect);
  void FrameRect(const TRect& rect);
  // Outline with the pen, inside filled with the brush.
  void Rectangle(const TRect& rect);
  void Ellipse(const TRect& rect);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);

  void Draw(int x, int y, const TGraphic& graphic);
  void StretchDraw(const TRect& rect, const TGraphic& graphic);
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
  // Copies sourceRect of source stretched into dest, sampling the nearest pixel; with
  // transparent set, pixels of transparentColor are left out.
  void StretchBitmap(const TRect& dest, const TBitmap& source, const TRect& sourceRect, bool transparent = false,
                     TColor transparentColor = clNone);

 private:
  void HorizontalSpan(int x0, int x1, int y, TColor color);
  void CopyUnscaled(const TRect& dest, const TBitmap& source, const TRect& sourceRect, const TRect& clip);
  TBitmap& target_;
  TPoint penPos_;
};

// graphic at its natural size on a white 24-bit target, so that what it leaves unpainted is white;
// a graphic's own opaque pixels are shared instead.
void DrawOntoWhite(const TGraphic& graphic, TBitmap& target);

}  // namespace kolbrix::formats
