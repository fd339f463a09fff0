/*
 * Draws small shapes and copies through a bitmap's canvas and checks the pixels against results
 * worked out by hand. The shape tests start from a black bitmap, set the pen or brush to white and
 * compare the outcome, as text or pixel by pixel. Colours go on the canvas before the drawing
 * call, which takes none as arguments. The copy tests paint a source bitmap pixel by pixel and
 * look for its colours in a target.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"

namespace kolbrix::formats {
namespace {

// The bitmap as text, '#' for non-black pixels, one line per row.
std::string Picture(const TBitmap& bitmap) {
  std::string text;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) text += bitmap.GetPixelColor(x, y) == clBlack ? '.' : '#';
    text += '\n';
  }
  return text;
}

// The caller owns the bitmap and must keep the pointer for as long as it uses a reference to the
// bitmap or its canvas.
std::unique_ptr<TBitmap> Black(int width, int height, TPixelFormat format = pf24bit) {
  auto bitmap = std::make_unique<TBitmap>(width, height, format);
  bitmap->Fill(clBlack);
  return bitmap;
}

TEST(CanvasTest, RectanglesExcludeTheirRightAndBottomEdges) {
  auto bitmapOwner = Black(5, 4);
  TBitmap& bitmap = *bitmapOwner;
  bitmap.Canvas().Brush.Color = clWhite;
  // Right and bottom are 3, so columns and rows 1 and 2 are filled.
  bitmap.Canvas().FillRect(Rect(1, 1, 3, 3));
  EXPECT_EQ(Picture(bitmap), ".....\n.##..\n.##..\n.....\n");

  auto framedOwner = Black(5, 4);
  TBitmap& framed = *framedOwner;
  framed.Canvas().Brush.Color = clWhite;
  // The frame takes the brush's colour, not the pen's; its right edge of 5 puts the last line in
  // column 4.
  framed.Canvas().FrameRect(Rect(0, 0, 5, 4));
  EXPECT_EQ(Picture(framed), "#####\n#...#\n#...#\n#####\n");
}

TEST(CanvasTest, ShapesFarLargerThanTheBitmapAreClipped) {
  for (TPixelFormat format : {pf24bit, pf8bit, pf1bit}) {
    auto bitmapOwner = Black(4, 3, format);
    TBitmap& bitmap = *bitmapOwner;
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = clWhite;
    canvas.Pen.Color = clWhite;
    // The right edge at 2 draws column 1. The halved limits keep the height, bottom minus top, at
    // exactly INT_MAX, so it still fits an int.
    canvas.FrameRect(Rect(-1, INT_MIN / 2, 2, INT_MAX / 2));
    EXPECT_EQ(Picture(bitmap), ".#..\n.#..\n.#..\n") << format;  // the left edge lies outside
    canvas.Ellipse(Rect(INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2));
    // The outline lies far outside, so the white pixels come from the brush's fill.
    canvas.Rectangle(Rect(-100000, -100000, 100000, 100000));
    EXPECT_EQ(Picture(bitmap), "####\n####\n####\n") << format;
  }
}

TEST(CanvasTest, EllipseIsSymmetricAndInsideItsRectangle) {
  auto bitmapOwner = Black(9, 7);
  TBitmap& bitmap = *bitmapOwner;
  bitmap.Canvas().Brush.Color = clWhite;
  bitmap.Canvas().Pen.Color = clWhite;
  // Covers columns 1 to 7 and rows 1 to 5, centred on (4, 3), hence the mirror images 8 - x and 6
  // - y below.
  bitmap.Canvas().Ellipse(Rect(1, 1, 8, 6));
  const std::string picture = Picture(bitmap);
  EXPECT_EQ(picture.substr(0, 10), ".........\n");
  // A row takes ten characters with its line end, so row 6 starts at 60.
  EXPECT_EQ(picture.substr(60, 10), ".........\n");
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(bitmap.GetPixelColor(x, y), bitmap.GetPixelColor(8 - x, y)) << x << "," << y;
      EXPECT_EQ(bitmap.GetPixelColor(x, y), bitmap.GetPixelColor(x, 6 - y)) << x << "," << y;
    }
  EXPECT_EQ(bitmap.GetPixelColor(4, 3), clWhite);
  EXPECT_EQ(bitmap.GetPixelColor(1, 1), clBlack);
}

TEST(CanvasTest, StretchDrawSamplesTheNearestPixelAndMirrorsOnNegativeExtents) {
  TBitmap source(2, 1);
  source.SetPixelColor(0, 0, RGB(255, 0, 0));
  source.SetPixelColor(1, 0, RGB(0, 0, 255));
  auto targetOwner = Black(6, 2);
  TBitmap& target = *targetOwner;
  target.Canvas().StretchDraw(Rect(0, 0, 6, 2), source);
  // Each source pixel spreads over three columns without blending: 0 to 2 are red, 3 to 5 blue.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(target.GetPixelColor(x, 1), x < 3 ? RGB(255, 0, 0) : RGB(0, 0, 255)) << x;

  auto mirroredOwner = Black(2, 1);
  TBitmap& mirrored = *mirroredOwner;
  // Left 2 and right 0 give a width of -2, so source column 0 lands in column 1.
  mirrored.Canvas().StretchBitmap(Rect(2, 0, 0, 1), source, Rect(0, 0, 2, 1));
  EXPECT_EQ(mirrored.GetPixelColor(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(mirrored.GetPixelColor(1, 0), RGB(255, 0, 0));
}

TEST(CanvasTest, TransparentDrawingLeavesTheTransparentColourOut) {
  TBitmap source(2, 2);
  source.Fill(clWhite);
  source.SetPixelColor(1, 0, RGB(0, 255, 0));  // the bottom-left pixel, white, is the transparent colour
  source.SetTransparent(true);
  auto targetOwner = Black(2, 2, pf8bit);
  TBitmap& target = *targetOwner;
  target.Canvas().Draw(0, 0, source);
  EXPECT_EQ(Picture(target), ".#\n..\n");
  // The text only tells black from non-black, so the exact green is read back too.
  EXPECT_EQ(target.GetPixelColor(1, 0), RGB(0, 255, 0));
}

TEST(CanvasTest, LinesLeaveOutTheirEndPoint) {
  auto bitmapOwner = Black(5, 5);
  TBitmap& bitmap = *bitmapOwner;
  TCanvas& canvas = bitmap.Canvas();
  canvas.Pen.Color = clWhite;
  canvas.MoveTo(0, 0);
  // Draws (0, 0) to (3, 3) and leaves (4, 4) black.
  canvas.LineTo(4, 4);
  EXPECT_EQ(Picture(bitmap), "#....\n.#...\n..#..\n...#.\n.....\n");
}

TEST(CanvasTest, UnscaledCopiesKeepEveryPixelAndClipAtBothBitmaps) {
  for (TPixelFormat format : {pf24bit, pf32bit, pf8bit}) {
    TBitmap source(3, 2, format);
    // Six different colours, none of them white, so a misplaced pixel can't pass for its neighbour
    // or for the background.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) source.SetPixelColor(x, y, RGB(0, 51 * (x + 1), 102 * y));
    TBitmap target(4, 3, format);
    target.Fill(clWhite);
    // Shifted one pixel up and left out of the target, and asking one column beyond the source.
    target.Canvas().StretchBitmap(Rect(-1, -1, 3, 1), source, Rect(0, 0, 4, 2));
    // Both rectangles are 4 by 2, so nothing is scaled, and target (x, y) takes source (x + 1, y +
    // 1).
    EXPECT_EQ(target.GetPixelColor(0, 0), source.GetPixelColor(1, 1)) << format;
    EXPECT_EQ(target.GetPixelColor(1, 0), source.GetPixelColor(2, 1)) << format;
    // This would need source column 3, which a source three pixels wide lacks, so the background
    // stays.
    EXPECT_EQ(target.GetPixelColor(2, 0), clWhite) << format;
    // Row 1 is the rectangle's excluded bottom edge.
    EXPECT_EQ(target.GetPixelColor(0, 1), clWhite) << format;
  }
}

}  // namespace
}  // namespace kolbrix::formats
