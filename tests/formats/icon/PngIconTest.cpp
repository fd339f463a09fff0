// Icons whose large image is PNG-compressed open through the PNG unit.

#include <gtest/gtest.h>

#include "formats/core/Bitmap.h"
#include "formats/icon/IconGraphic.h"
#include "formats/png/PngCodec.h"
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
  // The 6-byte header and one 16-byte entry put the image at offset 22. A PNG starts with 0x89 and
  // then these letters, hence 23 to 25. Without this check the test could pass on an icon stored
  // as a bitmap.
  ASSERT_GT(file.size(), 30u);
  ASSERT_EQ(std::string(file.begin() + 23, file.begin() + 26), "PNG");

  TIcon icon;
  icon.LoadFromFile(ico);
  EXPECT_EQ(icon.Width(), 256);
  const test::TRgbImage expected =
      test::DecodeWithImageMagick(png, "-set colorspace sRGB -background 'rgb(40,90,160)' -flatten");
  // Drawing over the colour that -flatten used makes the alpha visible in the result; one step per
  // channel is left for rounding in the blend.
  EXPECT_LE(test::MaxChannelDifference(expected, test::DrawnOver(icon, RGB(40, 90, 160))), 1)
      << test::FirstDifference(expected, test::DrawnOver(icon, RGB(40, 90, 160)));
}

TEST(PngIcon, ABrokenPngEntryIsAnInvalidIcon) {
  std::vector<uint8_t> file = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 20, 0, 0, 0, 22, 0, 0, 0};
  const std::vector<uint8_t>& signature = test::PngSignature();
  file.insert(file.end(), signature.begin(), signature.end());
  // Eight signature bytes and twelve zeros make the 20 bytes the entry lists, so the entry itself
  // is sound and the failure comes from the PNG data.
  file.resize(22 + 20, 0);
  TIcon icon;
  TMemoryStream stream(file);
  EXPECT_THROW(icon.LoadFromStream(stream), EInvalidGraphic);
}

// An icon of one entry listed as width x height (0 for 256) holding image.
std::vector<uint8_t> IconOf(int width, int height, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> file = {0, 0, 1, 0, 1, 0, uint8_t(width), uint8_t(height), 0, 0, 1, 0, 32, 0};
  // Size and offset are stored low byte first: 1300 (0x514) becomes 14 05 00 00. These 8 bytes
  // follow the 14 above, which is why the image starts at 22.
  for (const uint32_t value : {static_cast<uint32_t>(image.size()), 22u})
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

std::vector<uint8_t> PngOf(int width, int height) {
  TPNGObject png;
  png.Assign(TBitmap(width, height, pf24bit));
  return test::SavePng(png);
}

// A listed 0 stands for more than 256 here: 256, 300 and 1024 open under it, while 255 and 1025
// are refused. Each side is judged by itself, as 0 x 16 shows.
TEST(PngIcon, AnImageMustHaveTheSizeItsEntryGives) {
  const struct {
    int ListedWidth, ListedHeight;
    int Width, Height;
    bool Opens;
  } cases[] = {
      {16, 16, 16, 16, true},   {16, 16, 17, 16, false},   {16, 16, 16, 15, false}, {0, 0, 256, 256, true},
      {0, 0, 1024, 1024, true}, {0, 0, 1025, 1024, false}, {0, 0, 255, 256, false}, {0, 16, 300, 16, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) + " listed as " +
                 std::to_string(c.ListedWidth) + " x " + std::to_string(c.ListedHeight));
    TMemoryStream stream(IconOf(c.ListedWidth, c.ListedHeight, PngOf(c.Width, c.Height)));
    TIcon icon;
    if (c.Opens) {
      EXPECT_NO_THROW(icon.LoadFromStream(stream));
    } else {
      EXPECT_THROW(icon.LoadFromStream(stream), EInvalidGraphic);
    }
  }
  // A bitmap image, whose height counts its mask too.
  std::vector<uint8_t> dib(40 + 4 * 16 * 16 + 4 * 16);
  dib[0] = 40;
  dib[4] = 16;
  // 16 image rows plus 16 mask rows. A mask row of 16 bits is padded to 4 bytes, hence the 4 * 16
  // at the end of the buffer.
  dib[8] = 32;
  dib[12] = 1;
  dib[14] = 32;
  TIcon icon;
  TMemoryStream fits(IconOf(16, 16, dib));
  EXPECT_NO_THROW(icon.LoadFromStream(fits));
  TMemoryStream unlike(IconOf(16, 8, dib));
  EXPECT_THROW(icon.LoadFromStream(unlike), EInvalidGraphic);
}

}  // namespace
}  // namespace kolbrix::formats
