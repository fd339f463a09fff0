/*
 * Pins the exact pixel results of the blur, mosaic, emboss, smoothing, trace, bilinear and tiling
 * routines. Most of them change the bitmap in place, so a pixel may read neighbours that were
 * already rewritten; the expected values therefore mix the untouched picture with the finished
 * one, and a different scan order would break them. The tests build small computed pictures, run
 * one routine and compare chosen pixels or whole images. The last test checks no values and runs
 * the routines in a chain with extreme arguments.
 */
#include "view/SpatialRoutines.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "formats/core/Exceptions.h"
#include "support/TestSupport.h"
#include "view/PixelTestSupport.h"

namespace kolbrix::view {
namespace {

using formats::TBitmap;
using test::PixelAt;
using test::TRgb;

// Distinct values everywhere, so that a wrong neighbour shows.
std::unique_ptr<TBitmap> Varied(int width, int height) {
  // The values depend on nothing but the coordinates, so a second call with the same size gives an
  // equal picture to compare against.
  return test::PatternBitmap(width, height, [](int x, int y) {
    return TRgb{(x * 37 + y * 11) % 256, (x * 5 + y * 67) % 256, (x * y * 13 + 40) % 256};
  });
}

TRgb Mean4(TRgb a, TRgb b, TRgb c, TRgb d) {
  TRgb mean;
  // Adds before shifting, so the fraction is lost once: 1, 1, 1 and 0 give 3 >> 2 = 0. Rounding
  // each value separately could give a different result.
  for (int i = 0; i < 3; ++i) mean[i] = (a[i] + b[i] + c[i] + d[i]) >> 2;
  return mean;
}

TEST(SplitBlurBitmap, CornersFallBackAsymmetricallyAtTheEdges) {
  auto original = Varied(4, 4);
  TBitmap blurred;
  blurred.Assign(*original);
  SplitBlurBitmap(blurred, 1);
  // One helper reads the blurred picture, the other the untouched copy, so each expectation states
  // whether a neighbour is taken before or after its own blur.
  const auto at = [&blurred](int x, int y) { return PixelAt(blurred, x, y); };
  const auto was = [&original](int x, int y) { return PixelAt(*original, x, y); };
  // Top-left: its own row and column, all read before anything was written.
  EXPECT_EQ(at(0, 0), Mean4(was(0, 0), was(0, 1), was(1, 0), was(1, 1)));
  // Bottom-right: rows 2 and 1 (4 - 3), columns 2 and 1, all already blurred.
  EXPECT_EQ(at(3, 3), Mean4(at(2, 2), at(2, 1), at(1, 2), at(1, 1)));
}

TEST(SplitBlurBitmap, ADistancePastThePictureUsesTheLastRowAndColumn) {
  auto original = Varied(4, 4);
  TBitmap blurred;
  blurred.Assign(*original);
  SplitBlurBitmap(blurred, 5);
  // Row and column 0 - 5 fall back to 0, and 0 + 5 is cut to 3, the last index of a 4 x 4 picture.
  EXPECT_EQ(PixelAt(blurred, 0, 0), Mean4(PixelAt(*original, 0, 0), PixelAt(*original, 0, 3), PixelAt(*original, 3, 0),
                                          PixelAt(*original, 3, 3)));
}

TEST(SplitBlurBitmap, ANegativeDistanceWorksAsItsAbsoluteValue) {
  auto positive = Varied(9, 7);
  auto negative = Varied(9, 7);
  SplitBlurBitmap(*positive, 2);
  SplitBlurBitmap(*negative, -2);
  EXPECT_EQ(test::ToRgb(*positive), test::ToRgb(*negative));
}

TEST(GaussianBlurBitmap, AmountZeroIsOneSplitBlurAtDistanceThree) {
  auto gaussian = Varied(12, 9);
  auto split = Varied(12, 9);
  auto untouched = Varied(12, 9);
  GaussianBlurBitmap(*gaussian, 0);
  SplitBlurBitmap(*split, 3);
  EXPECT_EQ(test::ToRgb(*gaussian), test::ToRgb(*split));
  // Amount 0 still blurs once; a negative amount is the one that leaves the picture alone.
  GaussianBlurBitmap(*untouched, -1);
  EXPECT_EQ(test::ToRgb(*untouched), test::ToRgb(*Varied(12, 9)));
}

TEST(MosaicBitmap, CutsBlocksOffAtTheRightAndBottom) {
  auto original = Varied(10, 10);
  TBitmap mosaic;
  mosaic.Assign(*original);
  // Blocks start at 0, 4 and 8 and take the colour of their top-left pixel. On ten pixels the
  // third block is two wide, so (9, 4) shows the original (8, 4).
  MosaicBitmap(mosaic, 4);
  EXPECT_EQ(PixelAt(mosaic, 3, 3), PixelAt(*original, 0, 0));
  EXPECT_EQ(PixelAt(mosaic, 7, 2), PixelAt(*original, 4, 0));
  EXPECT_EQ(PixelAt(mosaic, 8, 9), PixelAt(*original, 8, 8));
  EXPECT_EQ(PixelAt(mosaic, 9, 4), PixelAt(*original, 8, 4));
  MosaicBitmap(*original, 1);
  EXPECT_EQ(test::ToRgb(*original), test::ToRgb(*Varied(10, 10)));
}

// The numbers fit the mean of a pixel and its neighbour's inverse: (50 + 205) >> 1 = 127. In the
// last row the neighbour is already 127, which gives (50 + 128) >> 1 = 89.
TEST(EmbossBitmap, UniformPicture) {
  auto full = test::SolidBitmap(6, 4, {50, 50, 50});
  EmbossBitmap(*full, TEmbossVariant::FullCoverage);
  EXPECT_EQ(PixelAt(*full, 0, 0), (TRgb{127, 127, 127}));
  EXPECT_EQ(PixelAt(*full, 5, 2), (TRgb{127, 127, 127}));
  // The last row is embossed against the row above it, which is already 127.
  EXPECT_EQ(PixelAt(*full, 0, 3), (TRgb{89, 89, 89}));
  EXPECT_EQ(PixelAt(*full, 5, 3), (TRgb{89, 89, 89}));

  auto main = test::SolidBitmap(6, 4, {50, 50, 50});
  EmbossBitmap(*main, TEmbossVariant::MainArea);
  EXPECT_EQ(PixelAt(*main, 2, 2), (TRgb{127, 127, 127}));
  EXPECT_EQ(PixelAt(*main, 3, 0), (TRgb{50, 50, 50}));
  EXPECT_EQ(PixelAt(*main, 0, 3), (TRgb{50, 50, 50}));
}

TEST(EmbossBitmap, FullCoverageNeedsTwoRows) {
  auto line = test::SolidBitmap(5, 1, {9, 9, 9});
  // The last row needs a row above it, so a single row is refused, while MainArea accepts it and
  // changes nothing.
  EXPECT_THROW(EmbossBitmap(*line, TEmbossVariant::FullCoverage), formats::EInvalidGraphic);
  EmbossBitmap(*line, TEmbossVariant::MainArea);
  EXPECT_EQ(PixelAt(*line, 0, 0), (TRgb{9, 9, 9}));
}

TEST(AntiAliasRect, NeverTouchesTheBorder) {
  auto original = Varied(7, 6);
  TBitmap smoothed;
  smoothed.Assign(*original);
  // The corners come swapped and far outside the 7 x 6 picture, yet the interior is still
  // smoothed, as the checks on (1, 1) and (2, 1) show.
  AntiAliasRect(smoothed, 1000, 1000, -1000, -1000);
  for (int x = 0; x < 7; ++x) {
    EXPECT_EQ(PixelAt(smoothed, x, 0), PixelAt(*original, x, 0));
    EXPECT_EQ(PixelAt(smoothed, x, 5), PixelAt(*original, x, 5));
  }
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(PixelAt(smoothed, 0, y), PixelAt(*original, 0, y));
    EXPECT_EQ(PixelAt(smoothed, 6, y), PixelAt(*original, 6, y));
  }
  const auto was = [&original](int x, int y) { return PixelAt(*original, x, y); };
  EXPECT_EQ(PixelAt(smoothed, 1, 1), Mean4(was(1, 0), was(1, 2), was(0, 1), was(2, 1)));
  // The left neighbour is the smoothed one, because the scan writes in place from left to right;
  // the other three still hold their original values.
  EXPECT_EQ(PixelAt(smoothed, 2, 1), Mean4(was(2, 0), was(2, 2), PixelAt(smoothed, 1, 1), was(3, 1)));
}

TEST(TraceBitmap, LaterPassesAddTheBackwardScan) {
  const auto halves = [] {
    return test::PatternBitmap(4, 4, [](int x, int) { return x < 2 ? TRgb{255, 0, 0} : TRgb{0, 0, 255}; });
  };
  auto once = halves();
  TraceBitmap(*once, 1);
  // The forward scan compares row by row down to the last but one row, and blackens the red side.
  for (int y = 0; y < 3; ++y) EXPECT_EQ(PixelAt(*once, 1, y), (TRgb{0, 0, 0})) << y;
  EXPECT_EQ(PixelAt(*once, 1, 3), (TRgb{255, 0, 0}));
  EXPECT_EQ(PixelAt(*once, 2, 1), (TRgb{0, 0, 255}));

  auto twice = halves();
  TraceBitmap(*twice, 2);
  // The backward scan starts in the last row, which the forward scan does not compare. There blue
  // at column 2 meets red at column 1; blue is the reference colour from the first pass, so the
  // red pixel is blackened.
  EXPECT_EQ(PixelAt(*twice, 1, 3), (TRgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(*twice, 2, 3), (TRgb{0, 0, 255}));
  EXPECT_EQ(PixelAt(*twice, 0, 3), (TRgb{255, 0, 0}));

  auto many = halves();
  // Comparisons read the original colours and the reference is set once, so a third or later pass
  // repeats the same marks and the result equals that of two.
  TraceBitmap(*many, INT_MAX);
  EXPECT_EQ(test::ToRgb(*many), test::ToRgb(*twice));
}

// The scans written out plainly over colours that the trace palette keeps apart, on pictures wide
// enough for the row marks to span several words.
TEST(TraceBitmap, AgreesWithThePlainScans) {
  const TRgb colours[] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}, {0, 0, 0}};
  // Gives blocks three columns wide and two rows high; the last term is 1 where x * y leaves 5 or
  // 6 modulo 7, which shifts single pixels to the next colour and adds edges.
  auto original =
      test::PatternBitmap(21, 9, [&colours](int x, int y) { return colours[(x / 3 + y / 2 + (x * y) % 7 / 5) % 5]; });
  for (int intensity : {1, 2, 3}) {
    std::vector<TRgb> pixels(21 * 9);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 21; ++x) pixels[y * 21 + x] = PixelAt(*original, x, y);
    // A frozen copy for the comparisons: if they read the pixels being blackened, each mark would
    // create new edges.
    const std::vector<TRgb> colour = pixels;
    // Both variables live outside the pass loop, so the reference found in the first pass still
    // decides in later ones.
    bool seen = false;
    TRgb reference{};
    // Equal colours leave no mark. The first difference blackens the pixel itself and stores the
    // other colour as reference; after that, a pixel of the reference colour blackens its
    // neighbour, and one of another colour blackens itself.
    const auto compare = [&](int x, int y, int nx, int ny) {
      const TRgb own = colour[y * 21 + x], other = colour[ny * 21 + nx];
      if (own == other) return;
      if (!seen) {
        pixels[y * 21 + x] = {0, 0, 0};
        reference = other;
        seen = true;
      } else if (own == reference) {
        pixels[ny * 21 + nx] = {0, 0, 0};
      } else {
        pixels[y * 21 + x] = {0, 0, 0};
      }
    };
    for (int pass = 1; pass <= intensity; ++pass) {
      // From the second pass on, the backward scan runs before the forward one. It covers columns
      // 20 to 2 and rows 8 to 1, so it reaches the edge pixels that the forward scan visits merely
      // as neighbours or not at all.
      if (pass > 1)
        for (int y = 8; y >= 1; --y)
          for (int x = 20; x >= 2; --x) compare(x, y, x - 1, y), compare(x, y, x, y - 1);
      for (int y = 0; y <= 7; ++y)
        for (int x = 0; x <= 18; ++x) compare(x, y, x + 1, y), compare(x, y, x, y + 1);
    }
    TBitmap traced;
    traced.Assign(*original);
    TraceBitmap(traced, intensity);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 21; ++x)
        ASSERT_EQ(PixelAt(traced, x, y), pixels[y * 21 + x]) << intensity << ": " << x << ", " << y;
  }
}

TEST(ResampleBilinear, StepsInFifteenBitFixedPoint) {
  // The last of ten target columns samples source columns 89 and 90 with weight 3275 / 32768 on 90.
  auto source = test::PatternBitmap(100, 100, [](int x, int) { return TRgb{x >= 90 ? 255 : 0, 0, 0}; });
  TBitmap target(10, 10, formats::pf24bit);
  ResampleBilinear(*source, target);
  // The step is 99 * 32768 / 10 = 324403, cut down. Nine steps make 2919627, which is column 89
  // with 3275 left over; eight steps end between columns 79 and 80, both black.
  EXPECT_EQ(PixelAt(target, 9, 0), (TRgb{255 * 3275 >> 15, 0, 0}));
  EXPECT_EQ(PixelAt(target, 8, 5), (TRgb{0, 0, 0}));
}

TEST(ResampleBilinear, ASourceOnePixelWideRepeatsItsColumn) {
  auto source = test::PatternBitmap(1, 5, [](int, int y) { return TRgb{y * 50, 10, 20}; });
  TBitmap target(3, 9, formats::pf24bit);
  ResampleBilinear(*source, target);
  for (int y = 0; y < 9; ++y) EXPECT_EQ(PixelAt(target, 0, y), PixelAt(target, 2, y));
  EXPECT_EQ(PixelAt(target, 1, 0), (TRgb{0, 10, 20}));
}

TEST(DrawTiles, RepeatsAndClips) {
  auto tile = Varied(3, 2);
  TBitmap target(7, 5, formats::pf24bit);
  // Three tiles each way would cover 9 x 6, so the 7 x 5 target cuts off the last column and row
  // of tiles. Pixel (5, 3) is tile pixel (5 % 3, 3 % 2).
  DrawTiles(*tile, target, 3, 3);
  EXPECT_EQ(PixelAt(target, 6, 4), PixelAt(*tile, 0, 0));
  EXPECT_EQ(PixelAt(target, 5, 3), PixelAt(*tile, 2, 1));
}

// Every routine with extreme parameters on the smallest pictures: the sanitizers watch the reads.
TEST(SpatialRoutines, ExtremeParametersStayInsideTheBitmap) {
  const int sizes[][2] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 2}, {0, 0}};
  const int parameters[] = {INT_MIN, -7, -1, 0, 1, 2, 3, 4, 255, INT_MAX};
  for (const auto& size : sizes)
    for (int parameter : parameters) {
      auto bitmap = Varied(size[0], size[1]);
      // Height 1 is left out because it throws; the empty picture stays in and must pass.
      if (size[1] != 1) EmbossBitmap(*bitmap, TEmbossVariant::FullCoverage);
      EmbossBitmap(*bitmap, TEmbossVariant::MainArea);
      MosaicBitmap(*bitmap, parameter);
      SplitBlurBitmap(*bitmap, parameter);
      GaussianBlurBitmap(*bitmap, parameter);
      // Halving comes before negating because -INT_MIN does not fit an int.
      AntiAliasRect(*bitmap, parameter, -(parameter / 2), parameter / 3, INT_MAX);
      TraceBitmap(*bitmap, parameter);
      // The remainder keeps the sign of the parameter, so negative ones and multiples of five give
      // width 1, and the width stays within 1 to 4.
      TBitmap target(std::max(1, parameter % 5), 3, formats::pf24bit);
      ResampleBilinear(*bitmap, target);
      DrawTiles(*bitmap, target, parameter, parameter);
    }
}

}  // namespace
}  // namespace kolbrix::view
