// Icons whose large image is PNG-compressed open through the PNG unit.

#include <gtest/gtest.h>

#include "formats/icon/IconGraphic.h"
#include "formats/png/PngTestSupport.h"

namespace kolbrix::formats {
namespace {

TEST(PngIcon, PngCompressedEntriesOpenWithTheirAlpha) {
  const std::string png = test::TempPath("icon-source.png");
  const std::string ico = test::TempPath("icon.ico");
  // ImageMagick stores an image of 256 x 256 pixels in an icon as PNG
  ASSERT_EQ(test::Run("/usr/bin/convert -size 256x256 radial-gradient:'rgba(255,40,0,1)-rgba(0,0,255,0)' '" + png +
                      "' && /usr/bin/convert '" + png + "' '" + ico + "'"),
            0);
  const std::vector<uint8_t> file = test::ReadFile(ico);
  ASSERT_GT(file.size(), 30u);
  ASSERT_EQ(std::string(file.begin() + 23, file.begin() + 26), "PNG");

  TIcon icon;
  icon.LoadFromFile(ico);
  EXPECT_EQ(icon.Width(), 256);
  const test::TRgbImage expected =
      test::DecodeWithImageMagick(png, "-set colorspace sRGB -background 'rgb(40,90,160)' -flatten");
  EXPECT_LE(test::MaxChannelDifference(expected, test::DrawnOver(icon, RGB(40, 90, 160))), 1)
      << test::FirstDifference(expected, test::DrawnOver(icon, RGB(40, 90, 160)));
}

TEST(PngIcon, ABrokenPngEntryIsAnInvalidIcon) {
  std::vector<uint8_t> file = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 20, 0, 0, 0, 22, 0, 0, 0};
  const std::vector<uint8_t>& signature = test::PngSignature();
  file.insert(file.end(), signature.begin(), signature.end());
  file.resize(22 + 20, 0);
  TIcon icon;
  TMemoryStream stream(file);
  EXPECT_THROW(icon.LoadFromStream(stream), EInvalidGraphic);
}

}  // namespace
}  // namespace kolbrix::formats
