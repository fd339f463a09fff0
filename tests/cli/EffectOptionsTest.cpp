/*
 * Checks the converter's effect, turn and mirror options from outside: it runs the program through
 * the shell, then looks at the exit status and decodes the picture written. Effects are compared
 * with fixed pixel values on a tiny picture, turns and mirrors with the same steps done by
 * ImageMagick. The statuses differ by cause: 0 for a written picture, 2 for a mistaken option, 1
 * for an effect that fails on valid syntax.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/core/Bitmap.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

// A 3 x 3 picture whose centre is 100 and whose diagonal neighbours are 50; the others are
// (200, 100, 40).
std::string WriteInput() {
  formats::TBitmap bitmap(3, 3, formats::pf24bit);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = bitmap.ScanLine(y) + 3 * x;
      // Corners have an even x + y, as (0, 2) does; (0, 1) gives 1 and takes the coloured triple.
      // The centre's sum, 2, is even too, so it is excluded by name.
      const bool centre = x == 1 && y == 1, diagonal = (x + y) % 2 == 0 && !centre;
      p[2] = centre ? 100 : diagonal ? 50 : 200;
      p[1] = centre ? 100 : diagonal ? 50 : 100;
      p[0] = centre ? 100 : diagonal ? 50 : 40;
    }
  const std::string path = TempPath("effects-input.bmp");
  bitmap.SaveToFile(path);
  return path;
}

int Convert(const std::string& options, const std::string& output) {
  // The options stay unquoted so that the shell splits them into words.
  return Run(std::string(KOLBRIX_CONVERT) + " " + options + " '" + WriteInput() + "' '" + output + "' 2>/dev/null");
}

std::vector<int> PixelOf(const TRgbImage& image, int x, int y) {
  const size_t at = 3 * (static_cast<size_t>(y) * image.Width + x);
  return {image.Rgb[at], image.Rgb[at + 1], image.Rgb[at + 2]};
}

TEST(ConvertEffects, SettingsThenMethodsInTheOrderGiven) {
  const std::string output = TempPath("effects-grey.bmp");
  ASSERT_EQ(Convert("--set PicGrayScale=1 --set PicInvert=1", output), 0);
  EXPECT_EQ(PixelOf(DecodeWithImageMagick(output), 0, 1), (std::vector<int>{132, 132, 132}));

  ASSERT_EQ(Convert("--set PicContrast=50 --apply Effect_Invert", output), 0);
  EXPECT_EQ(PixelOf(DecodeWithImageMagick(output), 1, 0), (std::vector<int>{255 - 214, 255 - 95, 255 - 23}));

  // Centre and corners are grey, so equal channels show that the coloured side pixels were not
  // mixed in.
  ASSERT_EQ(Convert("--apply Effect_Sharpen=2", output), 0);
  EXPECT_EQ(PixelOf(DecodeWithImageMagick(output), 1, 1), (std::vector<int>{103, 103, 103}));

  ASSERT_EQ(Convert("--apply Effect_SpotLight=60,-1,-1,4,4", output), 0);
  EXPECT_EQ(PixelOf(DecodeWithImageMagick(output), 1, 1), (std::vector<int>{77, 77, 77}));
}

TEST(ConvertEffects, TurnsAndMirrorsInTheOrderGivenAmongTheMethods) {
  const std::string input = TempPath("turns-input.bmp"), output = TempPath("turns-output.bmp");
  // The sides differ, so a quarter turn shows in the size as well. Plain Run would find
  // testing::Test's own private member here, hence test::Run.
  ASSERT_EQ(test::Run("/usr/bin/convert -seed 2 -size 23x11 plasma:fractal -type TrueColor bmp3:" + input), 0);
  const std::pair<const char*, const char*> kCases[] = {
      {"--mirror lr --rotate 90", "-flop -rotate 90"},
      {"--rotate 90 --mirror lr", "-rotate 90 -flop"},
      {"--rotate -90 --mirror tb --apply Effect_Invert", "-rotate -90 -flip -negate"},
      {"--rotate 90 --set PicInvert=1", "-negate -rotate 90"},
  };
  for (const auto& [options, magick] : kCases) {
    ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " " + options + " " + input + " " + output), 0) << options;
    EXPECT_EQ(FirstDifference(DecodeWithImageMagick(input, magick), DecodeWithImageMagick(output)), "") << options;
  }
}

TEST(ConvertEffects, MistakesAreUsageErrors) {
  const std::string output = TempPath("effects-unused.bmp");
  // After a bare --apply, --rotate or --mirror, the input path stands where the value belongs.
  for (const char* options :
       {"--set PicNothing=1", "--set PicInvert=2", "--set PicBrightness=x", "--set PicTile", "--apply Effect_Nothing",
        "--apply Effect_Invert=3", "--apply Effect_SpotLight=1,2", "--apply Effect_Sharpen",
        "--apply Effect_Sharpen=1,,2", "--apply", "--rotate 45", "--rotate", "--mirror xy", "--mirror"})
    EXPECT_EQ(Convert(options, output), 2) << options;
}

TEST(ConvertEffects, AFailingMethodReportsItsMessage) {
  const std::string input = WriteInput();
  // Output returns only text, so the shell echoes the exit status after the message, which 2>&1
  // brings into the same stream.
  const std::string command = std::string(KOLBRIX_CONVERT) + " --apply Effect_Posterize=0 '" + input + "' '" +
                              TempPath("effects-failed.bmp") + "' 2>&1; echo \"status $?\"";
  const std::string output = Output(command);
  EXPECT_NE(output.find("Division de virgule flottante par zéro"), std::string::npos) << output;
  EXPECT_NE(output.find("status 1"), std::string::npos) << output;
}

}  // namespace
}  // namespace kolbrix::test
