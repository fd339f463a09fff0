#include <gtest/gtest.h>

#include "formats/core/Bitmap.h"
#include "screen/core/ScreenCapture.h"

namespace kolbrix::test {
namespace {

using formats::RGB;
using formats::TBitmap;
using screen::TCursorImage;

// A 3 x 2 cursor: an opaque red pixel, a half-transparent white one (premultiplied), a clear one
// on the first row; opaque green on the second. Its hotspot is the middle of the first row.
TCursorImage SmallCursor(formats::TPoint position) {
  TCursorImage cursor;
  cursor.Position = position;
  cursor.Hotspot = {1, 0};
  cursor.Width = 3;
  cursor.Height = 2;
  cursor.Argb = {0xFFFF0000, 0x80808080, 0x00000000, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
  return cursor;
}

TEST(DrawCursorImageTest, PutsTheHotspotOnThePointerAndBlendsByAlpha) {
  for (formats::TPixelFormat format : {formats::pf24bit, formats::pf32bit}) {
    TBitmap capture(10, 8, format);
    capture.Fill(RGB(0, 0, 200));
    // The capture's top-left corner is at (100, 50) on the screen; the pointer at (104, 53).
    screen::DrawCursorImage(capture, SmallCursor({104, 53}), {100, 50});
    EXPECT_EQ(capture.GetPixelColor(3, 3), RGB(255, 0, 0)) << format;
    EXPECT_EQ(capture.GetPixelColor(4, 3), RGB(128, 128, 228)) << "white at half over blue";
    EXPECT_EQ(capture.GetPixelColor(5, 3), RGB(0, 0, 200)) << "clear";
    EXPECT_EQ(capture.GetPixelColor(3, 4), RGB(0, 255, 0));
    EXPECT_EQ(capture.GetPixelColor(6, 3), RGB(0, 0, 200)) << "beside the cursor";
    EXPECT_EQ(capture.GetPixelColor(4, 2), RGB(0, 0, 200)) << "above the cursor";
  }
}

TEST(DrawCursorImageTest, ClipsTheCursorToTheCapture) {
  TBitmap capture(4, 4, formats::pf24bit);
  capture.Fill(formats::clBlack);
  // Only the cursor's bottom-left pixel falls into the capture's top-right corner.
  screen::DrawCursorImage(capture, SmallCursor({4, -1}), {0, 0});
  EXPECT_EQ(capture.GetPixelColor(3, 0), RGB(0, 255, 0));
  // Wholly outside, on every side.
  for (formats::TPoint pointer :
       {formats::TPoint{-3, 1}, formats::TPoint{1, -3}, formats::TPoint{9, 1}, formats::TPoint{1, 9}})
    screen::DrawCursorImage(capture, SmallCursor(pointer), {0, 0});
  capture.SetPixelColor(3, 0, formats::clBlack);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(capture.GetPixelColor(x, y), formats::clBlack) << x << "," << y;
}

}  // namespace
}  // namespace kolbrix::test
