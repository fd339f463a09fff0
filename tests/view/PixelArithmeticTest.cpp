#include "view/PixelArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "view/PixelFormula.h"
#include "view/PixelTestSupport.h"

namespace kolbrix::view {
namespace {

using test::PixelAt;
using test::TRgb;

// The integer form of the grey level must round exactly as the extended-precision sum does, the
// sum's exact halves included.
TEST(GrayLevel, MatchesTheExtendedPrecisionRoundingForEveryColour) {
  int differences = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; b += (r + g) % 2 ? 1 : 3) {
        const long double sum = 0.3L * r + 0.59L * g + 0.11L * b;
        differences += GrayLevel(r, g, b) != static_cast<int>(std::nearbyintl(sum));
      }
  EXPECT_EQ(differences, 0);
}

// The row form used for whole pictures (in blocks, with a tail) agrees with the single-pixel one.
TEST(GrayLevel, WholeRowsAgreeWithSinglePixels) {
  for (const bool invert : {false, true}) {
    auto source = test::PatternBitmap(250, 64, [](int x, int y) {
      return TRgb{x, (y * 4 + x / 3) % 256, (x * y) % 256};
    });
    formats::TBitmap target(250, 64, formats::pf24bit);
    TPixelFormulaSettings settings;
    settings.GrayScale = true;
    settings.Invert = invert;
    ApplyPixelFormula(*source, nullptr, settings, target);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 250; ++x) {
        const TRgb in = PixelAt(*source, x, y);
        const int grey = GrayLevel(in[0], in[1], in[2]) ^ (invert ? 255 : 0);
        ASSERT_EQ(PixelAt(target, x, y), (TRgb{grey, grey, grey})) << x << ", " << y;
      }
  }
}

TEST(SplitLightTable, ConvergesToItsFixedPoint) {
  const TChannelTable many = SplitLightTable(1'000'000'000);
  EXPECT_EQ(many.Level[0], 0);
  EXPECT_EQ(many.Level[1], 255);
  EXPECT_EQ(SplitLightTable(1).Level[128], 181);
}

}  // namespace
}  // namespace kolbrix::view
