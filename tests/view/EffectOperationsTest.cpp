/*
 * Checks the image effects on small in-memory bitmaps: a test fills a picture through Show, runs
 * an effect on it and reads pixels back through Pixel as red, green, blue. Effects that can be
 * checked on one flat colour go through the EffectWorkedValues table, while those that depend on
 * neighbours, position or chance have tests of their own. The random effects draw from one shared
 * generator state, so a test that needs a known sequence calls SetRandomState(0) right before it.
 * Other tests look methods up by name and run the whole method list with extreme arguments.
 */
#include "view/EffectOperations.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "view/EffectErrors.h"
#include "view/PixelTestSupport.h"
#include "view/RandomInt.h"
#include "view/SpatialRoutines.h"

namespace kolbrix::view {
namespace {

using formats::TBitmap;
using formats::TPicture;
using test::PixelAt;
using test::TRgb;

// Callers often pass a temporary bitmap that is destroyed when the call ends, so the tests rely on
// the picture keeping its own pixels.
void Show(TPicture& picture, const TBitmap& bitmap) { picture.Assign(&bitmap); }

TRgb Pixel(TPicture& picture, int x, int y) { return PixelAt(picture.Bitmap(), x, y); }

struct TEffectCase {
  std::string name;
  std::function<void(TPicture&)> run;
  TRgb source;
  TRgb expected;
};

// GoogleTest finds this by its name and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const TEffectCase& value, std::ostream* out) { *out << value.name; }

class EffectWorkedValues : public testing::TestWithParam<TEffectCase> {};

TEST_P(EffectWorkedValues, GivesTheExactPixel) {
  TPicture picture;
  Show(picture, *test::SolidBitmap(2, 2, GetParam().source));
  GetParam().run(picture);
  EXPECT_EQ(Pixel(picture, 1, 1), GetParam().expected);
}

const TRgb kPixel{200, 100, 40};

// Several rows pin down rounding. Sepia20 starts from the mean (200 + 100 + 40) div 3 = 113 and
// adds 40 to red and 20 to green; Sepia128 would give red 256 and is capped at 255.
// PosterizeHalves rounds 0.5, 1.5 and 2.5 steps to the even neighbour, so 50, 150 and 250 become
// 0, 200 and 200. Solorize inverts only when the integer mean exceeds the argument: {2, 0, 0} has
// mean 0 and stays.
INSTANTIATE_TEST_SUITE_P(
    Methods, EffectWorkedValues,
    testing::Values(
        TEffectCase{"Invert", [](auto& p) { Effect_Invert(p); }, kPixel, {55, 155, 215}},
        TEffectCase{"GrayScale", [](auto& p) { Effect_GrayScale(p); }, kPixel, {123, 123, 123}},
        TEffectCase{"Contrast50", [](auto& p) { Effect_Contrast(p, 50); }, kPixel, {214, 95, 23}},
        TEffectCase{"Lightness100", [](auto& p) { Effect_Lightness(p, 100); }, kPixel, {221, 160, 124}},
        TEffectCase{"Darkness100", [](auto& p) { Effect_Darkness(p, 100); }, kPixel, {122, 61, 25}},
        TEffectCase{"Saturation100", [](auto& p) { Effect_Saturation(p, 100); }, kPixel, {234, 95, 12}},
        TEffectCase{"Sepia20", [](auto& p) { Effect_Sepia(p, 20); }, kPixel, {153, 133, 113}},
        TEffectCase{"Sepia0", [](auto& p) { Effect_Sepia(p, 0); }, kPixel, {113, 113, 113}},
        TEffectCase{"Sepia128", [](auto& p) { Effect_Sepia(p, 128); }, {0, 0, 0}, {255, 128, 0}},
        TEffectCase{"PosterizeHalves", [](auto& p) { Effect_Posterize(p, 100); }, {50, 150, 250}, {0, 200, 200}},
        TEffectCase{"PosterizeEdges", [](auto& p) { Effect_Posterize(p, 100); }, {51, 149, 251}, {100, 100, 255}},
        TEffectCase{"Solorize255", [](auto& p) { Effect_Solorize(p, 255); }, {255, 255, 255}, {255, 255, 255}},
        TEffectCase{"Solorize0MeanOne", [](auto& p) { Effect_Solorize(p, 0); }, {1, 1, 1}, {254, 254, 254}},
        TEffectCase{"Solorize0MeanZero", [](auto& p) { Effect_Solorize(p, 0); }, {2, 0, 0}, {2, 0, 0}},
        TEffectCase{"Splitlight0", [](auto& p) { Effect_Splitlight(p, 0); }, {128, 0, 255}, {128, 0, 255}},
        TEffectCase{"Splitlight1", [](auto& p) { Effect_Splitlight(p, 1); }, {128, 0, 255}, {181, 0, 255}},
        TEffectCase{"InvertTwice",
                    [](auto& p) {
                      Effect_Invert(p);
                      Effect_Invert(p);
                    },
                    kPixel, kPixel}),
    [](const auto& info) { return info.param.name; });

TEST(EffectOperations, InPlaceWorkIsNotAnnouncedButCopiesAre) {
  TPicture picture;
  Show(picture, *test::SolidBitmap(3, 3, kPixel));
  int changes = 0;
  // The handler is attached after Show, so filling the picture is not counted.
  picture.OnChange = [&changes](TPicture&) { ++changes; };
  Effect_Invert(picture);
  EXPECT_EQ(changes, 0);
  Effect_GrayScale(picture);
  EXPECT_EQ(changes, 1);
  Effect_Posterize(picture, 3);
  EXPECT_EQ(changes, 2);
}

TEST(EffectOperations, DivisionsByZeroFailAndKeepThePicture) {
  const std::vector<std::function<void(TPicture&)>> failing = {
      [](TPicture& p) { Effect_Posterize(p, 0); },
      [](TPicture& p) { Effect_FishEye(p, 0); },
      [](TPicture& p) { Effect_Twist(p, 0); },
  };
  for (const auto& effect : failing) {
    TPicture picture;
    Show(picture, *test::SolidBitmap(4, 3, kPixel));
    // Comparing the address as well as a pixel shows that a failed effect has not put another
    // bitmap in the picture's place.
    const TBitmap* before = &picture.Bitmap();
    EXPECT_THROW(effect(picture), EZeroDivide);
    EXPECT_EQ(&picture.Bitmap(), before);
    EXPECT_EQ(Pixel(picture, 3, 2), kPixel);
  }
  // One pixel has no distance from the twist's centre, so nothing is divided.
  TPicture single;
  Show(single, *test::SolidBitmap(1, 1, kPixel));
  Effect_Twist(single, 0);
  EXPECT_EQ(Pixel(single, 0, 0), kPixel);
}

TEST(EffectOperations, NoiseOfZeroChangesNothingButDraws) {
  TPicture picture;
  Show(picture, *test::SolidBitmap(5, 2, kPixel));
  SetRandomState(0);
  Effect_AddColorNoise(picture, 0);
  Effect_AddMonoNoise(picture, 0);
  EXPECT_EQ(Pixel(picture, 4, 1), kPixel);
  SetRandomState(0);
  // Colour noise takes one number per channel and mono noise one per pixel, so a 5 x 2 picture
  // uses 30 + 10 = 40 draws. A range of 0 must still advance the generator, or later random
  // effects would see a different sequence.
  for (int i = 0; i < 5 * 2 * 3 + 5 * 2; ++i) RandomInt(0);
  const uint32_t expected = RandomState();
  SetRandomState(0);
  Effect_AddColorNoise(picture, 0);
  Effect_AddMonoNoise(picture, 0);
  EXPECT_EQ(RandomState(), expected);
}

TEST(EffectOperations, ColourNoiseDrawsBlueGreenRed) {
  TPicture picture;
  Show(picture, *test::SolidBitmap(1, 1, {100, 100, 100}));
  SetRandomState(0);
  Effect_AddColorNoise(picture, 100);
  SetRandomState(0);
  // The three draws stand in separate statements to keep the order blue, green, red. Placed inside
  // the braces of the expected value, they would run from left to right, red first.
  const int blue = 100 + static_cast<int>(RandomInt(100)) - 50;
  const int green = 100 + static_cast<int>(RandomInt(100)) - 50;
  const int red = 100 + static_cast<int>(RandomInt(100)) - 50;
  EXPECT_EQ(Pixel(picture, 0, 0), (TRgb{red, green, blue}));
}

TEST(EffectOperations, TileDrawsWholeTilesAndKeepsTheStrips) {
  auto source = test::PatternBitmap(30, 30, [](int x, int y) { return TRgb{x * 8, y * 8, 99}; });
  TPicture picture;
  Show(picture, *source);
  Effect_Tile(picture, 4);
  // Four tiles across 30 pixels are 30 div 4 = 7 wide and cover 28, which leaves columns and rows
  // 28 and 29 with their source pixels. Pixel 27 is 3 * 7 + 6, the last one of the fourth tile.
  TBitmap tile(7, 7, formats::pf24bit);
  ResampleBilinear(*source, tile);
  EXPECT_EQ(Pixel(picture, 27, 27), PixelAt(tile, 6, 6));
  EXPECT_EQ(Pixel(picture, 7, 14), PixelAt(tile, 0, 0));
  EXPECT_EQ(Pixel(picture, 28, 3), PixelAt(*source, 28, 3));
  EXPECT_EQ(Pixel(picture, 5, 29), PixelAt(*source, 5, 29));

  Show(picture, *source);
  // Seven tiles a side would be only 30 div 7 = 4 pixels wide, and at that size the picture is
  // expected to stay as it was.
  Effect_Tile(picture, 7);
  EXPECT_EQ(test::ToRgb(picture.Bitmap()), test::ToRgb(*source));
}

TEST(EffectOperations, SharpenWeighsOnlyTheDiagonals) {
  // Centre 100, diagonals 50, edge neighbours anything: (136 * 100 - 2 * 4 * 50) div 128 = 103.
  auto bitmap = test::PatternBitmap(3, 3, [](int x, int y) {
    if (x == 1 && y == 1) return TRgb{100, 100, 100};
    // An even x + y picks the corners. The edge neighbours get uneven, partly extreme values, so
    // giving them any real weight would move the result away from 103.
    return (x + y) % 2 == 0 ? TRgb{50, 50, 50} : TRgb{x * 90, 250, 7};
  });
  TPicture picture;
  Show(picture, *bitmap);
  Effect_Sharpen(picture, 2);
  EXPECT_EQ(Pixel(picture, 1, 1), (TRgb{103, 103, 103}));
}

// With amount a, the centre weighs 128 + 4a and the four diagonals -a each, so the weights add up
// to 128 and a flat colour survives the division by 128. For INT_MAX / 8 the centre product with
// 200 is about 2.1e11, far beyond 32 bits.
TEST(EffectOperations, SharpenKeepsAFlatPicture) {
  for (int amount : {7, -3, INT_MAX / 8}) {
    TPicture picture;
    Show(picture, *test::SolidBitmap(4, 3, kPixel));
    Effect_Sharpen(picture, amount);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(picture, x, y), kPixel) << amount << ": " << x << ", " << y;
  }
}

TEST(EffectOperations, SharpenHandlesAnyHeight) {
  // 40000 rows are more than a signed 16-bit row number can hold. Red changes from row to row, so
  // the check below uses green, which is 20 everywhere.
  auto tall = test::PatternBitmap(2, 40000, [](int, int y) { return TRgb{y % 256, 20, 30}; });
  TPicture picture;
  Show(picture, *tall);
  Effect_Sharpen(picture, 1);
  // A column of two equal pixels: every diagonal is the pixel's own row neighbour.
  EXPECT_EQ(Pixel(picture, 0, 39999).at(1), 20);
  EXPECT_EQ(picture.Bitmap().Height(), 40000);
}

TEST(EffectOperations, SpotLightDarkensInsideTheEllipseOnly) {
  TPicture picture;
  Show(picture, *test::SolidBitmap(100, 80, kPixel));
  Effect_SpotLight(picture, 60, formats::Rect(10, 10, 90, 70));
  // Integer division drops the fraction: 200 - 47 = 153, 100 - 23 = 77 and 40 - 9 = 31. Outside
  // the ellipse the pixels turn black, whatever the amount.
  const TRgb darkened{200 - 200 * 60 / 255, 100 - 100 * 60 / 255, 40 - 40 * 60 / 255};
  EXPECT_EQ(Pixel(picture, 50, 40), darkened);
  EXPECT_EQ(Pixel(picture, 0, 0), (TRgb{0, 0, 0}));
  EXPECT_EQ(Pixel(picture, 10, 40), (TRgb{0, 0, 0}));  // the outline
  EXPECT_EQ(Pixel(picture, 95, 40), (TRgb{0, 0, 0}));
}

TEST(EffectOperations, SprayIsRepeatable) {
  auto source = test::PatternBitmap(9, 7, [](int x, int y) { return TRgb{x * 20, y * 30, 5}; });
  const auto sprayed = [&source] {
    // Each run restarts the generator; without this the second run would continue the sequence and
    // scatter the pixels differently.
    SetRandomState(0);
    TPicture picture;
    picture.Assign(source.get());
    Effect_Spray(picture, 3);
    return test::ToRgb(picture.Bitmap());
  };
  EXPECT_EQ(sprayed(), sprayed());
  EXPECT_NE(sprayed(), test::ToRgb(*source));
}

// Coordinates wrap in both directions on this 4 x 3 bitmap: x = -1 reads column 3, and (4, 3)
// reads (0, 0). At x = 3.5 the sample lies halfway between 180 in column 3 and 0 in column 0,
// giving 90. An infinite coordinate cannot be wrapped and must throw.
TEST(SampleWrapped, InterpolatesAndWrapsAround) {
  auto bitmap = test::PatternBitmap(4, 3, [](int x, int y) { return TRgb{x * 60, y * 100, 1}; });
  const auto sample = [&bitmap](float x, float y) {
    uint8_t bgr[3];
    SampleWrapped(*bitmap, x, y, bgr);
    return TRgb{bgr[2], bgr[1], bgr[0]};
  };
  EXPECT_EQ(sample(1, 2), PixelAt(*bitmap, 1, 2));
  EXPECT_EQ(sample(0.5f, 0), (TRgb{30, 0, 1}));
  EXPECT_EQ(sample(1.5f, 0.5f), (TRgb{90, 50, 1}));  // 90 and 50 exactly
  EXPECT_EQ(sample(-1, 0), PixelAt(*bitmap, 3, 0));
  EXPECT_EQ(sample(4, 3), PixelAt(*bitmap, 0, 0));
  EXPECT_EQ(sample(3.5f, 0), (TRgb{90, 0, 1}));  // the column after the last is column 0
  EXPECT_THROW(sample(std::numeric_limits<float>::infinity(), 0), EInvalidOp);
}

TEST(EffectOperations, FindsMethodsByName) {
  EXPECT_EQ(EffectMethods().size(), 24u);
  ASSERT_NE(FindEffectMethod("Effect_SpotLight"), nullptr);
  EXPECT_EQ(FindEffectMethod("Effect_SpotLight")->ArgumentCount, 5);
  EXPECT_EQ(FindEffectMethod("Effect_Emboss")->ArgumentCount, 0);
  EXPECT_EQ(FindEffectMethod("Effect_Nothing"), nullptr);
}

// Every method with extreme parameters on the smallest pictures: the sanitizers watch the reads.
TEST(EffectOperations, ExtremeParametersStayInsideThePicture) {
  const int sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {0, 0}};
  const int parameters[] = {INT_MIN, -3, -1, 0, 1, 2, 5, 255, INT_MAX};
  for (const auto& size : sizes)
    for (int parameter : parameters)
      for (const TEffectMethod& method : EffectMethods()) {
        TPicture picture;
        picture.Assign(test::PatternBitmap(size[0], size[1], [](int x, int y) {
                         return TRgb{x * 50, y * 40, 200};
                       }).get());
        // The third value is -(parameter / 2) because negating INT_MIN itself would overflow. The
        // list must be at least as long as the largest ArgumentCount, since first() may not ask
        // for more elements than the span has.
        const std::vector<int> arguments = {parameter, parameter, -(parameter / 2), INT_MAX, INT_MIN};
        try {
          method.Run(picture, std::span<const int>(arguments).first(method.ArgumentCount));
        } catch (const formats::Exception&) {
          // Division by zero and the like are expected failures here.
        }
      }
}

// Nothing is assigned to this picture, so the effect has no pixels to work on and must end without
// throwing.
TEST(EffectOperations, AnotherKindOfGraphicBecomesAnEmptyBitmap) {
  TPicture picture;
  Effect_GrayScale(picture);
  EXPECT_TRUE(picture.Bitmap().Empty());
}

}  // namespace
}  // namespace kolbrix::view
