#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

// The converter reads the first page of a TIFF file, or the one --page names.
TEST(ConvertTiffPages, ReadsThePageAskedFor) {
  const std::string first = FileMadeBy("/usr/bin/convert rose: -compress none", "first.tif");
  const std::string second =
      FileMadeBy("/usr/bin/convert -size 30x20 gradient:red-blue -depth 8 -compress none", "second.tif");
  const std::string pages = FileMadeBy("tiffcp '" + first + "' '" + second + "'", "pages.tif");
  const std::string out1 = TempPath("page1.png"), out2 = TempPath("page2.png"), out3 = TempPath("page3.png");
  ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " " + pages + " " + out1), 0);
  ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " --page 2 " + pages + " " + out2), 0);
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(first), DecodeWithImageMagick(out1)), "");
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(second), DecodeWithImageMagick(out2)), "");
  EXPECT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " --page 3 " + pages + " " + out3 + " 2>/dev/null"), 1);
  EXPECT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " --page 2 " + out1 + " " + out3 + " 2>/dev/null"), 1);
}

// --info tells the size of a TIFF file that only libtiff reads, as the converter opens it.
TEST(ConvertTiffPages, InfoTellsTheSizeOfAFileOnlyLibtiffReads) {
  const std::string deflate = FileMadeBy("/usr/bin/convert rose: -compress zip", "deflate.tif");
  EXPECT_EQ(test::Output(std::string(KOLBRIX_CONVERT) + " --info " + deflate),
            deflate + ": TIFF 70x46, 24 bits per pixel\n");
}

}  // namespace
}  // namespace kolbrix::test
