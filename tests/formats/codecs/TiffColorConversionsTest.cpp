/*
 * Checks the CMYK and Lab to RGB conversions against ImageMagick and against fixed levels. A grid
 * of raw CMYK samples goes through ImageMagick as a picture one row high, then the same samples go
 * pixel by pixel through the 8-bit and the 16-bit conversion and must agree within one level. The
 * other tests use no outside tool and demand exact levels, so they pin the rounding that the
 * grid's tolerance lets pass.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/codecs/ColorConversions.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using TBytes = std::vector<uint8_t>;

std::vector<int> Channels(const TRgb& rgb) { return {rgb.Red, rgb.Green, rgb.Blue}; }

// Every CMYK combination of a few levels, as raw samples.
TBytes CmykGrid() {
  // Eight levels in four channels give 8 * 8 * 8 * 8 = 4096 pixels, with both ends and the middle
  // of the range among them.
  const int levels[] = {0, 1, 64, 127, 128, 200, 254, 255};
  TBytes samples;
  for (int c : levels)
    for (int m : levels)
      for (int y : levels)
        for (int k : levels) samples.insert(samples.end(), {uint8_t(c), uint8_t(m), uint8_t(y), uint8_t(k)});
  return samples;
}

TEST(CmykConversionTest, MatchesImageMagicksConversionOf8And16BitSamples) {
  const TBytes samples = CmykGrid();
  const int pixels = static_cast<int>(samples.size() / 4);
  const std::string raw = test::TempPath("grid.cmyk"), ppm = test::TempPath("grid.ppm");
  test::WriteFile(raw, samples);
  ASSERT_EQ(test::Run("/usr/bin/convert -size " + std::to_string(pixels) + "x1 -depth 8 cmyk:" + raw +
                      " -colorspace sRGB -depth 8 " + ppm),
            0);
  const test::TRgbImage oracle = test::ReadPnm(ppm);
  ASSERT_EQ(oracle.Width, pixels);
  // ImageMagick truncates where the conversion rounds to nearest: they may differ by one level.
  auto near = [](const std::vector<int>& a, const std::vector<int>& b) {
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(a[c] - b[c]) > 1) return false;
    return true;
  };
  for (int i = 0; i < pixels; ++i) {
    const uint8_t* s = samples.data() + 4 * i;
    const std::vector<int> expected(oracle.Rgb.begin() + 3 * i, oracle.Rgb.begin() + 3 * i + 3);
    const std::string name =
        std::to_string(s[0]) + "," + std::to_string(s[1]) + "," + std::to_string(s[2]) + "," + std::to_string(s[3]);
    EXPECT_TRUE(near(Channels(CmykToRgb8(s[0], s[1], s[2], s[3])), expected)) << name;
    // Multiplying by 257 repeats the byte in both halves of the sample: 255 becomes 65535 and 128
    // becomes 32896, so the 8-bit expectation still holds.
    EXPECT_TRUE(near(Channels(CmykToRgb16(s[0] * 257, s[1] * 257, s[2] * 257, s[3] * 257)), expected)) << name;
  }
}

TEST(CmykConversionTest, RoundsTheProductOf8BitSamplesToNearest) {
  EXPECT_EQ(Channels(CmykToRgb8(1, 0, 255, 128)), std::vector<int>({127, 127, 0}));  // 126.5 rounds up
  EXPECT_EQ(Channels(CmykToRgb8(0, 0, 0, 0)), std::vector<int>({255, 255, 255}));
  EXPECT_EQ(Channels(CmykToRgb8(255, 0, 0, 255)), std::vector<int>({0, 0, 0}));
  // 32896 is 128 * 257, which leaves 127 * 257 of 65535, hence the level 127.
  EXPECT_EQ(Channels(CmykToRgb16(65535, 0, 32896, 0)), std::vector<int>({0, 255, 127}));
}

TEST(LabConversionTest, GivesTheLevelsOfItsFormula) {
  EXPECT_EQ(Channels(LabToRgb8(255, 0, 0)), std::vector<int>({255, 255, 255}));
  EXPECT_EQ(Channels(LabToRgb8(0, 0, 0)), std::vector<int>({0, 0, 0}));
  // 128 of 255 is L* 50.2, a luminance of about 0.186, and 0.186 * 255 gives 47: the levels are
  // linear, without sRGB's tone curve.
  EXPECT_EQ(Channels(LabToRgb8(128, 0, 0)), std::vector<int>({47, 47, 47}));
  EXPECT_EQ(Channels(LabToRgb8(10, 0, 0)), std::vector<int>({1, 1, 1}));  // the linear branch below L* 8
  EXPECT_EQ(Channels(LabToRgb8(128, 60, 0)), std::vector<int>({157, 13, 51}));
  EXPECT_EQ(Channels(LabToRgb8(128, -128, 127)).front(), 0);  // clamped
}

}  // namespace
}  // namespace kolbrix::formats
