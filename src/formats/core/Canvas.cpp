/*
 * Draws shapes, lines and other graphics straight into the pixels of the target bitmap. Filled
 * shapes and ellipse outlines are broken into horizontal spans, which are clipped to the target in
 * one place, while lines and the sides of frames go pixel by pixel. Copies and stretches between
 * bitmaps meet in StretchBitmap, which takes a row-copying shortcut when nothing has to be scaled
 * or converted. Pen, Brush and the pen position persist between calls, and LineTo starts where the
 * last MoveTo or LineTo ended.
 */
#include "formats/core/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

TColor TCanvas::Pixel(int x, int y) const { return target_.GetPixelColor(x, y); }

void TCanvas::SetPixel(int x, int y, TColor color) { target_.SetPixelColor(x, y, color); }

// Fills the columns from x0 up to but not including x1. On a target 10 wide, x0 = -3 and x1 = 4
// fill columns 0 to 3; a span wholly outside becomes empty and is dropped.
void TCanvas::HorizontalSpan(int x0, int x1, int y, TColor color) {
  if (y < 0 || y >= target_.Height()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, target_.Width());
  if (x0 >= x1) return;
  const TPixelFormat format = target_.PixelFormat();
  // These formats store blue, green, red in that order. In the four-byte ones the last byte keeps
  // its old value.
  if (format == pf24bit || format == pf32bit || format == pfDevice) {
    const int step = format == pf24bit ? 3 : 4;
    uint8_t* p = target_.ScanLine(y) + x0 * step;
    for (int x = x0; x < x1; ++x, p += step) {
      p[0] = GetBValue(color);
      p[1] = GetGValue(color);
      p[2] = GetRValue(color);
    }
    return;
  }
  for (int x = x0; x < x1; ++x) target_.SetPixelColor(x, y, color);
}

void TCanvas::FillRect(const TRect& rect) {
  if (Brush.Style == bsClear) return;
  // Clipping before the loop keeps the number of rows within the target's height, however large
  // the rectangle.
  const TRect r = Intersect(Normalized(rect), Rect(0, 0, target_.Width(), target_.Height()));
  for (int y = r.Top; y < r.Bottom; ++y) HorizontalSpan(r.Left, r.Right, y, Brush.Color);
}

// Paints a one-pixel border in the brush's colour, whatever the brush's style. Right and Bottom
// are exclusive, so the last column and row are one less; the corners belong to the two horizontal
// spans.
void TCanvas::FrameRect(const TRect& rect) {
  const TRect r = Normalized(rect);
  if (r.IsEmpty()) return;
  HorizontalSpan(r.Left, r.Right, r.Top, Brush.Color);
  HorizontalSpan(r.Left, r.Right, r.Bottom - 1, Brush.Color);
  // Only the rows the target has: a frame may be far larger than the bitmap.
  const int first = std::max(r.Top + 1, 0), last = std::min(r.Bottom - 1, target_.Height());
  for (int y = first; y < last; ++y) {
    SetPixel(r.Left, y, Brush.Color);
    SetPixel(r.Right - 1, y, Brush.Color);
  }
}

void TCanvas::Rectangle(const TRect& rect) {
  const TRect r = Normalized(rect);
  FillRect(r);
  if (Pen.Style == psClear) return;
  const TBrush saved = Brush;
  // FrameRect takes its colour from Brush, so the pen's colour is lent to it and the caller's
  // brush put back afterwards. Filling comes first because the outline lies over the fill's edge.
  Brush = {Pen.Color, bsSolid};
  FrameRect(r);
  Brush = saved;
}

void TCanvas::Ellipse(const TRect& rect) {
  const TRect r = Normalized(rect);
  if (r.IsEmpty()) return;
  const double left = r.Left, top = r.Top, right = r.Right, bottom = r.Bottom;
  // Centre and radii are measured between pixel centres: a rectangle from 0 to 10 gives a centre
  // of 4.5 and a radius of 4.5. Working in doubles also avoids integer overflow for distant edges.
  const double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
  const double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
  // The span of a row inside the ellipse. Ends far outside the target are pulled in to just
  // outside it, where clipping drops them anyway, so any rectangle stays cheap and in range.
  const double outside = target_.Width() + 1.0;
  const auto spanAt = [&](int64_t y) {
    // A rectangle one row high has ry = 0 and gets its full width instead of a division by zero.
    const double dy = ry > 0 ? (y - cy) / ry : 0;
    const double half = rx * std::sqrt(std::max(0.0, 1 - dy * dy));
    const auto end = [outside](double x) { return static_cast<int>(std::clamp(std::round(x), -1.0, outside)); };
    return std::pair<int, int>(end(cx - half), end(cx + half) + 1);
  };
  // The outline is the ends of the spans and the parts of a span not covered by its neighbours;
  // only the rows of the target are drawn.
  const int64_t firstRow = std::max(r.Top, 0), endRow = std::min(r.Bottom, target_.Height());
  for (int64_t y = firstRow; y < endRow; ++y) {
    const std::pair<int, int> span = spanAt(y);
    const int row = static_cast<int>(y);
    if (Brush.Style == bsSolid) HorizontalSpan(span.first, span.second, row, Brush.Color);
    if (Pen.Style == psClear) continue;
    const bool edgeRow = y == r.Top || y + 1 == r.Bottom;
    int innerLeft = span.first + 1, innerRight = span.second - 1;
    if (!edgeRow) {
      const std::pair<int, int> above = spanAt(y - 1), below = spanAt(y + 1);
      // For a 10 by 10 ellipse at the origin, row 1 spans 2 to 8, the row above 5 to 6 and the row
      // below 1 to 9, ends exclusive. The inner part is then 5 to 6, so the pen covers columns 2
      // to 4 and 6 to 7.
      innerLeft = std::max(innerLeft, std::max(above.first, below.first));
      innerRight = std::min(innerRight, std::min(above.second, below.second));
    }
    // Top and bottom rows are all outline, as is a row whose left and right parts meet.
    if (edgeRow || innerLeft >= innerRight) {
      HorizontalSpan(span.first, span.second, row, Pen.Color);
    } else {
      HorizontalSpan(span.first, innerLeft, row, Pen.Color);
      HorizontalSpan(innerRight, span.second, row, Pen.Color);
    }
  }
}

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int x, int y) {
  // Bresenham, the end point excluded.
  int x0 = penPos_.X, y0 = penPos_.Y;
  // dy is kept negative so that one error term serves both axes. From (0,0) to (4,2) the error
  // starts at 2 and the pixels drawn are (0,0), (1,1), (2,1) and (3,2). Both tests must use the e2
  // taken before either step, since the first changes error.
  const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
  const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
  int error = dx + dy;
  while ((x0 != x || y0 != y) && Pen.Style != psClear) {
    SetPixel(x0, y0, Pen.Color);
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y0 += sy;
    }
  }
  // The pen moves even when its style is clear and nothing was drawn.
  penPos_ = {x, y};
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
  graphic.Draw(*this, Bounds(x, y, graphic.Width(), graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic& graphic) { graphic.Draw(*this, rect); }

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
  StretchBitmap(dest, source.Target(), sourceRect);
}

// Same size and pixel format: whole row segments are copied.
void TCanvas::CopyUnscaled(const TRect& dest, const TBitmap& source, const TRect& sourceRect, const TRect& clip) {
  // Adding dx and dy turns a target position into a source position. With dest.Left = 10 and
  // sourceRect.Left = 4, dx is -6, so a source 20 wide covers target columns 6 to 25; the
  // intersection keeps both row pointers inside their bitmaps.
  const int dx = sourceRect.Left - dest.Left, dy = sourceRect.Top - dest.Top;
  const TRect r = Intersect(clip, Rect(-dx, -dy, source.Width() - dx, source.Height() - dy));
  if (r.IsEmpty()) return;
  const int bytesPerPixel = TBitmap::BitsPerPixel(source.PixelFormat()) / 8;
  const size_t bytes = static_cast<size_t>(r.Width()) * bytesPerPixel;
  for (int y = r.Top; y < r.Bottom; ++y)
    std::memmove(target_.ScanLine(y) + r.Left * bytesPerPixel, source.ScanLine(y + dy) + (r.Left + dx) * bytesPerPixel,
                 bytes);
}

void TCanvas::StretchBitmap(const TRect& dest, const TBitmap& source, const TRect& sourceRect, bool transparent,
                            TColor transparentColor) {
  const int destWidth = dest.Width(), destHeight = dest.Height();
  const int sourceWidth = sourceRect.Width(), sourceHeight = sourceRect.Height();
  if (destWidth == 0 || destHeight == 0 || sourceWidth == 0 || sourceHeight == 0 || source.GetEmpty()) return;
  const TRect clip = Intersect(Normalized(dest), Rect(0, 0, target_.Width(), target_.Height()));
  if (clip.IsEmpty()) return;
  const bool unscaled = destWidth > 0 && destHeight > 0 && destWidth == sourceWidth && destHeight == sourceHeight;
  const TPixelFormat format = target_.PixelFormat();
  // Mirrored copies have a negative extent and so never count as unscaled; transparency needs a
  // test for each pixel.
  if (unscaled && !transparent && format == source.PixelFormat() && (format == pf24bit || format == pf32bit)) {
    CopyUnscaled(dest, source, sourceRect, clip);
    return;
  }

  // Nearest pixel: destination pixel i of n takes source pixel floor((i + 0.5) × m / n); a
  // negative extent mirrors.
  auto sourceIndex = [](int i, int n, int m, int origin) {
    // Doubling both sides keeps the half in whole numbers, and 64 bits hold the product. Shrinking
    // 4 pixels to 2 takes source pixels 1 and 3; enlarging 2 to 4 takes 0, 0, 1, 1.
    const int64_t k = (2 * static_cast<int64_t>(i) + 1) * m / (2 * static_cast<int64_t>(n));
    return origin + static_cast<int>(k);
  };
  std::vector<int> columns;
  for (int x = clip.Left; x < clip.Right; ++x) {
    // With dest running from 10 back to 4, column 9 gets i = 0 and column 4 gets i = 5, so the
    // source's first pixel lands on the right.
    const int i = destWidth > 0 ? x - dest.Left : dest.Left - 1 - x;
    const int sx = sourceIndex(i, std::abs(destWidth), sourceWidth, sourceRect.Left);
    columns.push_back(sx);
  }

  const bool direct = format == pf24bit || format == pf32bit || format == pfDevice;
  const int step = format == pf24bit ? 3 : 4;
  const uint8_t tb = GetBValue(transparentColor), tg = GetGValue(transparentColor), tr = GetRValue(transparentColor);
  std::vector<uint8_t> row(static_cast<size_t>(source.Width()) * 4);
  int decodedRow = -1;
  for (int y = clip.Top; y < clip.Bottom; ++y) {
    const int i = destHeight > 0 ? y - dest.Top : dest.Top - 1 - y;
    const int sy = sourceIndex(i, std::abs(destHeight), sourceHeight, sourceRect.Top);
    // Parts of sourceRect outside the source leave the target's pixels as they were.
    if (sy < 0 || sy >= source.Height()) continue;
    // Enlarging repeats source rows, so the last decoded one is reused. The initial -1 matches no
    // valid row.
    if (sy != decodedRow) {
      source.ReadRowBGRX(sy, row.data());
      decodedRow = sy;
    }
    uint8_t* out = direct ? target_.ScanLine(y) : nullptr;
    for (int x = clip.Left; x < clip.Right; ++x) {
      const int sx = columns[static_cast<size_t>(x - clip.Left)];
      if (sx < 0 || sx >= source.Width()) continue;
      const uint8_t* p = row.data() + 4 * sx;
      if (transparent && p[0] == tb && p[1] == tg && p[2] == tr) continue;
      if (direct) {
        uint8_t* q = out + x * step;
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
      } else {
        target_.SetPixelColor(x, y, RGB(p[2], p[1], p[0]));
      }
    }
  }
}

void DrawOntoWhite(const TGraphic& graphic, TBitmap& target) {
  // Opaque pixels of the graphic's own cover all of it: they are shared, not drawn.
  if (const TBitmap* pixels = graphic.Transparent() ? nullptr : graphic.OpaquePixels()) {
    // The graphic may hand back the target itself, which then needs only the format conversion.
    if (pixels != &target) target.Assign(*pixels);
    target.SetPixelFormat(pf24bit);
    return;
  }
  target.SetPixelFormat(pf24bit);
  target.SetSize(graphic.Width(), graphic.Height());
  // White must be laid down before drawing, so that it shows wherever the graphic leaves pixels
  // unpainted.
  target.Fill(clWhite);
  target.Canvas().Draw(0, 0, graphic);
}

}  // namespace kolbrix::formats
