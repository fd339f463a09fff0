/*
 * Checks how the converter treats a TIFF orientation tag, with ImageMagick's decoding as the
 * reference.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

// The converter writes a photo upright, or as stored with --keep-orientation.
TEST(ConvertOrientation, TurnsUprightUnlessAskedToKeepTheStoredPixels) {
  const std::string photo = TempPath("turned.tif");
  // Tag 274 is Orientation; 8 asks for a quarter turn counterclockwise, so the stored 70x46 rose
  // is 46x70 upright. tiffset changes the tag and leaves the pixels as stored.
  ASSERT_EQ(test::Run("/usr/bin/convert rose: -compress none " + photo + " && tiffset -s 274 8 " + photo), 0);
  const std::string upright = TempPath("upright.png"), stored = TempPath("stored.png");
  ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " " + photo + " " + upright), 0);
  ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " --keep-orientation " + photo + " " + stored), 0);
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(photo, "-auto-orient"), DecodeWithImageMagick(upright)), "");
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(photo), DecodeWithImageMagick(stored)), "");
}

}  // namespace
}  // namespace kolbrix::test
