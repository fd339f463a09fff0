/*
 * Converts pictures with transparent parts to BMP with the program and compares each result with
 * ImageMagick's own flattening of the same input onto white.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

TEST(ConvertTransparency, TransparentPicturesBecomeWhiteWhereTheViewShowsWhite) {
  const std::pair<const char*, const char*> kPictures[] = {
      {"alpha.png",
       "-size 12x9 xc:none -fill 'rgba(200,30,40,0.5)' -draw 'rectangle 2,2,9,6' -define png:color-type=6"},
      {"masked.ico", "-size 16x16 xc:none -fill red -draw 'rectangle 4,4,11,11' -type PaletteAlpha"},
  };
  for (const auto& [name, magick] : kPictures) {
    const std::string input = TempPath(name), output = TempPath(std::string(name) + ".bmp");
    ASSERT_EQ(test::Run(std::string("/usr/bin/convert ") + magick + " " + input), 0);
    ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " " + input + " " + output), 0) << name;
    // One step of difference leaves room for rounding the half-transparent blend: red 200 at alpha
    // 0.5 over white comes to about 227.5, so 227 and 228 both pass.
    EXPECT_LE(MaxChannelDifference(DecodeWithImageMagick(input, "-set colorspace sRGB -background white -flatten"),
                                   DecodeWithImageMagick(output)),
              1)
        << name;
  }
}

}  // namespace
}  // namespace kolbrix::test
