/*
 * Checks the grey and negative effects on a rectangle of a bitmap: which pixels change, the exact
 * arithmetic, and the conversion to 24-bit colour. Expected colours are computed from the same
 * coordinate formula that fills the picture.
 */
#include "view/ZoneEffects.h"

#include <gtest/gtest.h>

#include "view/PixelTestSupport.h"

namespace kolbrix::view {
namespace {

using test::PixelAt;
using test::TRgb;

// Over 4 x 3 pixels the channels stay within 7 to 200, so nothing wraps.
TRgb Colour(int x, int y) { return {40 * x + 10, 50 * y + 7, 200 - 30 * x}; }

TEST(ZoneEffects, ChangeOnlyThePixelsOfTheZoneInsideTheBitmap) {
  struct TCase {
    const char* Name;
    void (*Run)(formats::TBitmap&, const formats::TRect&);
    TRgb (*Expected)(TRgb);
  };
  const TCase cases[] = {
      {"grey", &GrayZone,
       [](TRgb c) {
         const int m = (c[0] + c[1] + c[2]) / 3;
         return TRgb{m, m, m};
       }},
      {"negative", &NegativeZone,
       [](TRgb c) {
         return TRgb{255 - c[0], 255 - c[1], 255 - c[2]};
       }},
  };
  // The zone reaches past the right and bottom edges.
  const formats::TRect zone{2, 1, 9, 9};
  for (const TCase& c : cases) {
    auto bitmap = test::PatternBitmap(4, 3, Colour);
    c.Run(*bitmap, zone);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        // Testing the left and top edges is enough, since the picture ends before the zone does.
        const bool inside = x >= 2 && y >= 1;
        EXPECT_EQ(PixelAt(*bitmap, x, y), inside ? c.Expected(Colour(x, y)) : Colour(x, y)) << c.Name << x << y;
      }
  }
}

TEST(ZoneEffects, GreyThenNegativeIsTheInvertedPlainMean) {
  auto bitmap = test::SolidBitmap(2, 2, {200, 100, 41});
  // 341 div 3 is 113, and 255 - 113 is 142.
  GrayZone(*bitmap, {0, 0, 2, 2});
  NegativeZone(*bitmap, {0, 0, 2, 2});
  EXPECT_EQ(PixelAt(*bitmap, 1, 1), (TRgb{142, 142, 142})) << "255 - (200 + 100 + 41) div 3, not the weighted grey";
}

TEST(ZoneEffects, MakeThePictureTrueColourFirst) {
  formats::TBitmap bitmap(3, 2, formats::pf8bit);
  // The zone misses the picture entirely, yet the format still changes.
  NegativeZone(bitmap, {5, 5, 9, 9});
  EXPECT_EQ(bitmap.PixelFormat(), formats::pf24bit);
  formats::TBitmap empty;
  GrayZone(empty, {0, 0, 10, 10});
  EXPECT_TRUE(empty.Empty());
}

}  // namespace
}  // namespace kolbrix::view
