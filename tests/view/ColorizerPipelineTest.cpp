/*
 * Drives the pipeline that derives a working picture from an original and a set of effect
 * settings, and compares the result with pixels worked out beforehand. Assigning the original or
 * changing a setting derives the working picture at once, so the tests read it straight after,
 * with no update call between. Spatial effects leave a cache and noise leaves a layer; the
 * statistics show when these are built again and when they are reused. Without an original the
 * settings are only stored.
 */
#include "view/ColorizerPipeline.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "view/PixelTestSupport.h"
#include "view/RandomInt.h"

namespace kolbrix::view {
namespace {

using formats::TBitmap;
using test::PixelAt;
using test::SolidBitmap;
using test::TRgb;

// A graphic that is not a bitmap: it paints only its left half, red, and leaves the rest as it was.
class THalfPaintedGraphic : public formats::TGraphic {
 public:
  static const formats::TGraphicClass& ClassInfo() {
    // Built on the first call and shared from then on, so each object of the class reports the
    // same class information.
    static const formats::TGraphicClass info =
        formats::MakeGraphicClass<THalfPaintedGraphic>("THalfPaintedGraphic", TGraphic::ClassInfo());
    return info;
  }
  const formats::TGraphicClass& ClassType() const override { return ClassInfo(); }
  // Takes over the size alone: there are no pixels to copy, as Draw paints from the rectangle it
  // is given.
  void Assign(const TGraphic& source) override {
    width_ = source.Width();
    height_ = source.Height();
  }
  void Draw(formats::TCanvas& canvas, const formats::TRect& rect) const override {
    canvas.Brush.Color = formats::RGB(255, 0, 0);
    // The half is a whole number of pixels: width 8 paints columns 0 to 3, and width 5 would paint
    // only 0 and 1.
    canvas.FillRect(formats::Rect(rect.Left, rect.Top, rect.Left + rect.Width() / 2, rect.Bottom));
  }
  bool GetEmpty() const override { return width_ == 0; }
  int GetHeight() const override { return height_; }
  int GetWidth() const override { return width_; }
  void SetHeight(int height) override { height_ = height; }
  void SetWidth(int width) override { width_ = width; }

 protected:
  void ReadStream(formats::TStream&, const formats::TReadContext&) override {}
  void WriteStream(formats::TStream&, const formats::TWriteContext&) const override {}

 private:
  int width_ = 0;
  int height_ = 0;
};

// Fetches the derived picture as a bitmap. Tests that expect no picture ask Picture().Graphic()
// instead.
TBitmap& Working(TColorizerPipeline& pipeline) { return pipeline.Picture().Bitmap(); }

// Replaces the original, which is also what makes the pipeline derive. Settings made earlier stay
// and are applied to the new picture.
void Load(TColorizerPipeline& pipeline, const TBitmap& bitmap) { pipeline.PictureOriginal().Assign(&bitmap); }

TEST(ColorizerPipeline, DerivesATrueColourCopyOfTheOriginal) {
  TColorizerPipeline pipeline;
  int changes = 0;
  pipeline.OnChange = [&changes] { ++changes; };
  auto original = SolidBitmap(5, 3, {200, 100, 40});
  original->SetPixelFormat(formats::pf4bit);
  // Four bits per pixel may not hold the exact source colour, so the expected pixel comes from a
  // reference taken through the same reduction and back to 24 bits, not from {200, 100, 40}.
  TBitmap reference;
  reference.Assign(*original);
  reference.SetPixelFormat(formats::pf24bit);
  Load(pipeline, *original);

  auto& originalBitmap = static_cast<TBitmap&>(*pipeline.PictureOriginal().Graphic());
  // The original itself has become 24-bit, not just the working copy.
  EXPECT_EQ(originalBitmap.PixelFormat(), formats::pf24bit);
  TBitmap& working = Working(pipeline);
  EXPECT_EQ(working.PixelFormat(), formats::pf24bit);
  ASSERT_EQ(working.Width(), 5);
  ASSERT_EQ(working.Height(), 3);
  EXPECT_EQ(PixelAt(working, 4, 2), PixelAt(reference, 4, 2));
  // At least one notification is required; the exact number is left open.
  EXPECT_GE(changes, 1);
}

// An 8-bit picture is shown in its own pixels, without a 24-bit copy, until an effect needs its
// colours; every effect then works on the colours the palette gave.
TEST(ColorizerPipeline, KeepsAnEightBitOriginalUntilAnEffectNeedsItsColours) {
  // The 24 pixels have 24 different colours, and the largest channel values are 40 * 5 = 200 and
  // 60 * 3 = 180, so none leaves the range of a byte.
  auto original = test::PatternBitmap(6, 4, [](int x, int y) { return TRgb{40 * x, 60 * y, 200}; });
  original->SetPixelFormat(formats::pf8bit);
  TBitmap reference;
  reference.Assign(*original);
  reference.SetPixelFormat(formats::pf24bit);
  const struct {
    const char* Name;
    std::function<void(TColorizerPipeline&)> Set;
    std::function<TRgb(TRgb)> Expected;
  } effects[] = {
      {"invert", [](TColorizerPipeline& p) { p.SetPicInvert(true); },
       [](TRgb c) {
         return TRgb{255 - c[0], 255 - c[1], 255 - c[2]};
       }},
      {"mosaic of 1", [](TColorizerPipeline& p) { p.SetPicMosaic(1); }, [](TRgb c) { return c; }},
  };
  // Each effect gets a fresh pipeline, so that it starts from the 8-bit state. A mosaic of 1 has
  // cells of one pixel and changes no colour, which leaves the change to 24 bits as its only
  // result.
  for (const auto& effect : effects) {
    SCOPED_TRACE(effect.Name);
    TColorizerPipeline pipeline;
    Load(pipeline, *original);
    const auto& kept = static_cast<const TBitmap&>(*pipeline.PictureOriginal().Graphic());
    EXPECT_EQ(kept.PixelFormat(), formats::pf8bit);
    EXPECT_EQ(Working(pipeline).PixelFormat(), formats::pf8bit);
    // Both rows are reached through const access. Equal rows here mean that the working picture
    // uses the original's pixels instead of a copy.
    EXPECT_EQ(std::as_const(Working(pipeline)).ScanLine(0), kept.ScanLine(0)) << "one buffer for both";

    effect.Set(pipeline);
    TBitmap& working = Working(pipeline);
    ASSERT_EQ(working.PixelFormat(), formats::pf24bit);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(PixelAt(working, x, y), effect.Expected(PixelAt(reference, x, y)));
  }
}

TEST(ColorizerPipeline, DrawsOtherGraphicsOntoWhite) {
  TColorizerPipeline pipeline;
  THalfPaintedGraphic graphic;
  graphic.SetWidth(8);
  graphic.SetHeight(2);
  pipeline.PictureOriginal().Assign(&graphic);

  // The pipeline does not keep the foreign graphic: its original is now a bitmap that the graphic
  // was drawn on. Column 1 lies in the painted half, column 6 in the half that Draw leaves alone,
  // where the white ground shows.
  ASSERT_NE(dynamic_cast<TBitmap*>(pipeline.PictureOriginal().Graphic()), nullptr);
  const TBitmap& original = static_cast<const TBitmap&>(*pipeline.PictureOriginal().Graphic());
  EXPECT_EQ(original.PixelFormat(), formats::pf24bit);
  EXPECT_EQ(PixelAt(original, 1, 1), (TRgb{255, 0, 0}));
  EXPECT_EQ(PixelAt(original, 6, 1), (TRgb{255, 255, 255}));
  EXPECT_EQ(PixelAt(Working(pipeline), 6, 0), (TRgb{255, 255, 255}));
}

struct TWorkedValue {
  std::string name;
  std::function<void(TColorizerPipeline&)> set;
  TRgb source;
  TRgb expected;
};

// Found by gtest when it prints a parameter, so a failure names the case rather than dumping the
// bytes of its members.
void PrintTo(const TWorkedValue& value, std::ostream* out) { *out << value.name; }

class ColorizerWorkedValues : public testing::TestWithParam<TWorkedValue> {};

// The picture is loaded before the setting is made, so the setter itself has to derive. The pixel
// read is the far corner of the 3 x 2 picture.
TEST_P(ColorizerWorkedValues, GivesTheExactPixel) {
  TColorizerPipeline pipeline;
  Load(pipeline, *SolidBitmap(3, 2, GetParam().source));
  GetParam().set(pipeline);
  EXPECT_EQ(PixelAt(Working(pipeline), 2, 1), GetParam().expected);
}

// Three unequal channels, so that a result with channels swapped or mixed shows.
const TRgb kPixel{200, 100, 40};

// Some results traced. Grey: 0.3 * 200 + 0.59 * 100 + 0.11 * 40 = 123.4, so 123. Lightness 100
// adds 100/255 of the distance to white, cut to a whole number: 55 * 100 / 255 = 21.6, so 200 + 21
// = 221. Darkness takes off the same share of the value: 200 - 78 = 122. Posterize 100 rounds to
// multiples of 100 with halves to even: 50 gives 0, 150 and 250 give 200; 251 would give 300 and
// is held at 255. Solorize 100 inverts at a mean of 156.3, not at 155.7.
INSTANTIATE_TEST_SUITE_P(
    Settings, ColorizerWorkedValues,
    testing::Values(
        TWorkedValue{"GrayScale", [](auto& p) { p.SetPicGrayScale(true); }, kPixel, {123, 123, 123}},
        TWorkedValue{"Invert", [](auto& p) { p.SetPicInvert(true); }, kPixel, {55, 155, 215}},
        TWorkedValue{"GrayAndInvert",
                     [](auto& p) {
                       // The grey value 123 is inverted: 255 - 123 = 132.
                       p.SetPicGrayScale(true);
                       p.SetPicInvert(true);
                     },
                     kPixel,
                     {132, 132, 132}},
        TWorkedValue{"Contrast50", [](auto& p) { p.SetPicContrast(50); }, kPixel, {214, 95, 23}},
        TWorkedValue{"Lightness100", [](auto& p) { p.SetPicLightness(100); }, kPixel, {221, 160, 124}},
        TWorkedValue{"Darkness100", [](auto& p) { p.SetPicDarkness(100); }, kPixel, {122, 61, 25}},
        TWorkedValue{"Saturation100", [](auto& p) { p.SetPicSaturation(100); }, kPixel, {234, 95, 12}},
        TWorkedValue{"GrayOverridesSaturation",
                     [](auto& p) {
                       // Saturation alone would give {234, 95, 12}, whose grey is about 128. The
                       // expected 123 is the grey of the source pixel, so saturation has no part
                       // in the result.
                       p.SetPicSaturation(100);
                       p.SetPicGrayScale(true);
                     },
                     kPixel,
                     {123, 123, 123}},
        TWorkedValue{"Brightness", [](auto& p) { p.SetPicBrightness(60); }, kPixel, {255, 160, 100}},
        // The offsets are summed before the one clamp: +100 brightness and -100 darkness terms.
        TWorkedValue{"TermsSumBeforeClamp",
                     [](auto& p) {
                       // Red: 200 + 100 - 99 = 201, where 99 is 200 * 127 / 255 cut. A clamp after
                       // the brightness step would give 255 - 99 = 156 instead.
                       p.SetPicBrightness(100);
                       p.SetPicDarkness(127);
                     },
                     kPixel,
                     {201, 151, 121}},
        TWorkedValue{"SplitlightOnePass", [](auto& p) { p.SetPicSplitlight(1); }, {128, 0, 255}, {181, 0, 255}},
        TWorkedValue{"PosterizeHalvesGoEven", [](auto& p) { p.SetPicPosterize(100); }, {50, 150, 250}, {0, 200, 200}},
        TWorkedValue{"PosterizeLowAndHigh", [](auto& p) { p.SetPicPosterize(100); }, {51, 149, 251}, {100, 100, 255}},
        TWorkedValue{"SolorizeAtMean156", [](auto& p) { p.SetPicSolorize(100); }, {156, 156, 157}, {99, 99, 98}},
        TWorkedValue{"SolorizeBelowMean156", [](auto& p) { p.SetPicSolorize(100); }, {155, 156, 156}, {155, 156, 156}}),
    [](const auto& info) { return info.param.name; });

TEST(ColorizerPipeline, SettersKeepTheirRanges) {
  TColorizerPipeline p;
  // Takes a setter and its getter as member pointers, so that each check below reads as one value
  // in and the stored value out. All checks share one pipeline without a picture.
  const auto stored = [&p](void (TColorizerPipeline::*set)(int), int (TColorizerPipeline::*get)() const, int value) {
    (p.*set)(value);
    return (p.*get)();
  };
  using P = TColorizerPipeline;
  EXPECT_EQ(stored(&P::SetPicBrightness, &P::PicBrightness, 300), 255);
  EXPECT_EQ(stored(&P::SetPicBrightness, &P::PicBrightness, -300), -255);
  EXPECT_EQ(stored(&P::SetPicContrast, &P::PicContrast, -1000), -255);
  // Contrast is held at -255 below but keeps a large value above; lightness, further down, is the
  // reverse: held at 255 above and free below.
  EXPECT_EQ(stored(&P::SetPicContrast, &P::PicContrast, 100000), 100000);
  EXPECT_EQ(stored(&P::SetPicLightness, &P::PicLightness, 256), 255);
  EXPECT_EQ(stored(&P::SetPicLightness, &P::PicLightness, -100000), -100000);
  EXPECT_EQ(stored(&P::SetPicDarkness, &P::PicDarkness, 1000), 255);
  EXPECT_EQ(stored(&P::SetPicSaturation, &P::PicSaturation, -256), -255);
  EXPECT_EQ(stored(&P::SetPicSplitlight, &P::PicSplitlight, 11), 10);
  EXPECT_EQ(stored(&P::SetPicSplitlight, &P::PicSplitlight, -1), 0);
  EXPECT_EQ(stored(&P::SetPicColorNoise, &P::PicColorNoise, -5), 0);
  EXPECT_EQ(stored(&P::SetPicPosterize, &P::PicPosterize, -5), 0);
  EXPECT_EQ(stored(&P::SetPicSolorize, &P::PicSolorize, 300), 255);
  EXPECT_EQ(stored(&P::SetPicMosaic, &P::PicMosaic, -3), 0);
  EXPECT_EQ(stored(&P::SetPicMosaic, &P::PicMosaic, 10000), 10000);  // no picture: kept as given
  EXPECT_EQ(stored(&P::SetPicSplitBlur, &P::PicSplitBlur, 256), 255);
  EXPECT_EQ(stored(&P::SetPicGaussianBlur, &P::PicGaussianBlur, 51), 50);
  EXPECT_EQ(stored(&P::SetPicAntiAlias, &P::PicAntiAlias, 99), 50);
  EXPECT_EQ(stored(&P::SetPicTrace, &P::PicTrace, 11), 10);
  EXPECT_EQ(stored(&P::SetPicTile, &P::PicTile, -2), 0);
  // Settings restored before there is a picture build nothing.
  EXPECT_EQ(p.EffectCache(), nullptr);
  EXPECT_EQ(p.NoiseLayer(), nullptr);
}

TEST(ColorizerPipeline, ExclusiveSettingsClearEachOther) {
  TColorizerPipeline p;
  // The size matters: a mosaic of 5 must fit into the picture, and emboss fails on a picture one
  // row high.
  Load(p, *SolidBitmap(20, 10, kPixel));
  // Posterize and solorize clear each other in both directions; the setting made last wins.
  p.SetPicPosterize(10);
  p.SetPicSolorize(5);
  EXPECT_EQ(p.PicPosterize(), 0);
  p.SetPicPosterize(7);
  EXPECT_EQ(p.PicSolorize(), 0);

  p.SetPicColorNoise(10);
  // Both kinds of noise use the one layer, so it must now be of the mono kind.
  p.SetPicMonoNoise(4);
  EXPECT_EQ(p.PicColorNoise(), 0);
  ASSERT_NE(p.NoiseLayer(), nullptr);
  EXPECT_EQ(p.NoiseLayer()->Kind(), TNoiseKind::Mono);

  // Split blur, mosaic, emboss and trace follow one another here, and each new one switches off
  // the one before.
  p.SetPicSplitBlur(3);
  p.SetPicMosaic(5);
  EXPECT_EQ(p.PicSplitBlur(), 0);
  EXPECT_EQ(p.PicMosaic(), 5);
  p.SetPicEmboss(true);
  EXPECT_EQ(p.PicMosaic(), 0);
  p.SetPicTrace(2);
  EXPECT_FALSE(p.PicEmboss());
  // With trace back at 0 no spatial effect is left, so the cache is dropped rather than kept for
  // later.
  p.SetPicTrace(0);
  EXPECT_EQ(p.EffectCache(), nullptr);
}

TEST(ColorizerPipeline, MosaicIsLimitedToThePictureSize) {
  TColorizerPipeline p;
  Load(p, *SolidBitmap(640, 480, kPixel));
  p.SetPicMosaic(10000);
  // The limit is the longer side: 640, not 480.
  EXPECT_EQ(p.PicMosaic(), 640);
}

TEST(ColorizerPipeline, TileRule) {
  TColorizerPipeline p;
  Load(p, *test::PatternBitmap(500, 500, [](int x, int y) { return TRgb{x % 256, y % 256, 7}; }));
  p.SetPicTile(4);
  EXPECT_EQ(p.PicTile(), 4);
  // The reference is used again after the next SetPicTile, so the pipeline has to refill this same
  // bitmap object rather than put a new one in its place.
  const TBitmap& working = Working(p);
  // 125 x 125 tiles: each repeats the whole picture shrunk, so tile corners match.
  EXPECT_EQ(PixelAt(working, 125, 250), PixelAt(working, 0, 0));
  EXPECT_EQ(PixelAt(working, 126 + 125, 3), PixelAt(working, 126, 3));

  p.SetPicTile(100);
  EXPECT_EQ(p.PicTile(), 50);
  // With 50 tiles a side each is 500 / 50 = 10 pixels wide: column 490 starts the last tile, and
  // (497, 498) is its pixel (7, 8).
  EXPECT_EQ(PixelAt(working, 490, 10), PixelAt(working, 0, 0));
  EXPECT_EQ(PixelAt(working, 497, 498), PixelAt(working, 7, 8));
}

TEST(ColorizerPipeline, ToneSettingsReuseTheSpatialResultAndTheNoise) {
  TColorizerPipeline p;
  Load(p, *test::PatternBitmap(40, 30, [](int x, int y) { return TRgb{x * 6, y * 8, 90}; }));
  p.SetPicGaussianBlur(2);
  p.SetPicColorNoise(30);
  // A copy, so the later counts can be compared with the state before the tone settings.
  const TPipelineStatistics before = p.Statistics();
  // Still one build although noise was set after the blur: noise does not touch the spatial cache.
  EXPECT_EQ(before.EffectCacheBuilds, 1);
  EXPECT_EQ(before.NoiseLayerBuilds, 1);

  p.SetPicBrightness(20);
  p.SetPicContrast(-40);
  p.SetPicGrayScale(true);
  p.SetPicInvert(true);
  EXPECT_EQ(p.Statistics().EffectCacheBuilds, 1);
  EXPECT_EQ(p.Statistics().NoiseLayerBuilds, 1);
  // Each of the four tone setters derives exactly once, from the cache and layer already there.
  EXPECT_EQ(p.Statistics().Derivations, before.Derivations + 4);

  // A new picture drops both, and the next derivation rebuilds them at its size.
  Load(p, *SolidBitmap(12, 9, kPixel));
  // Blur and noise are still set, so loading alone builds both again; a cache left at 40 x 30
  // would not fit the new 12 x 9 picture.
  EXPECT_EQ(p.Statistics().EffectCacheBuilds, 2);
  EXPECT_EQ(p.Statistics().NoiseLayerBuilds, 2);
  EXPECT_EQ(p.NoiseLayer()->Width(), 12);
  EXPECT_EQ(p.EffectCache()->Height(), 9);
}

TEST(ColorizerPipeline, NoiseIsTheSameOnEveryRun) {
  const auto noisyPicture = [] {
    // The noise draws from a shared random state, so each run must begin by resetting it to be
    // repeatable.
    SetRandomState(0);
    TColorizerPipeline p;
    Load(p, *SolidBitmap(7, 5, {128, 128, 128}));
    p.SetPicColorNoise(40);
    std::vector<TRgb> pixels;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) pixels.push_back(PixelAt(Working(p), x, y));
    return pixels;
  };
  const std::vector<TRgb> first = noisyPicture();
  EXPECT_EQ(first, noisyPicture());
  // The first three draws from state 0 are red, green and blue of the top-left pixel.
  SetRandomState(0);
  TRgb expected;
  // Taking off half of 40 centres the noise on the source value: a draw of 0 gives 108, a draw of
  // 20 leaves 128. The loop must draw in channel order, red first, to match the layer.
  for (int& channel : expected) channel = 128 + static_cast<int>(RandomInt(40)) - 20;
  EXPECT_EQ(first[0], expected);
}

TEST(ColorizerPipeline, ClearingTheOriginalKeepsTheSettings) {
  TColorizerPipeline p;
  Load(p, *SolidBitmap(4, 4, kPixel));
  p.SetPicGrayScale(true);
  p.SetPicMosaic(2);
  // The cast gives the null pointer the type of a graphic. Assigning it empties the original, and
  // the working picture goes with it.
  p.PictureOriginal().Assign(static_cast<const formats::TGraphic*>(nullptr));
  EXPECT_EQ(p.Picture().Graphic(), nullptr);
  EXPECT_TRUE(p.PicGrayScale());
  EXPECT_EQ(p.PicMosaic(), 2);
  p.SetPicInvert(true);  // nothing to derive from: no failure
  EXPECT_EQ(p.Picture().Graphic(), nullptr);
}

TEST(ColorizerPipeline, ATurnedWorkingPictureIsDerivedAtTheOriginalSize) {
  TColorizerPipeline p;
  Load(p, *test::PatternBitmap(6, 3, [](int x, int y) { return TRgb{x * 40, y * 80, 0}; }));
  // Stands in for a working picture turned by a quarter: 3 x 6 instead of 6 x 3. The next setting
  // derives from the original again, so the turned picture and its size are lost.
  TBitmap turned(3, 6, formats::pf24bit);
  p.Picture().Assign(&turned);
  p.SetPicGrayScale(true);
  const TBitmap& working = Working(p);
  ASSERT_EQ(working.Width(), 6);
  ASSERT_EQ(working.Height(), 3);
  // Adding 50 before the division by 100 rounds to nearest: 15490 / 100 gives 154. The pixel (5,
  // 2) is {200, 160, 0}, so blue adds nothing.
  const int grey = (30 * 200 + 59 * 160 + 50) / 100;  // 0.3 * 200 + 0.59 * 160 = 154.4
  EXPECT_EQ(PixelAt(working, 5, 2), (TRgb{grey, grey, grey}));
}

TEST(ColorizerPipeline, EmbossOnAPictureOneRowHighFailsAndKeepsNoCache) {
  TColorizerPipeline p;
  Load(p, *SolidBitmap(9, 1, kPixel));
  // The effect runs inside the setter, so its exception reaches the caller there, and no partly
  // built cache may stay behind.
  EXPECT_THROW(p.SetPicEmboss(true), formats::EInvalidGraphic);
  EXPECT_EQ(p.EffectCache(), nullptr);
}

}  // namespace
}  // namespace kolbrix::view
