// WebP files as browsers and cameras save them, decoded beside libwebp's own tools and
// ImageMagick, and the files the program writes read back by dwebp.
#include <gtest/gtest.h>

#include <string>

#include "formats/DecodedPictureChecks.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Streams.h"
#include "formats/webp/WebpGraphic.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

TRgbImage DecodedByDwebp(const std::string& file) {
  const std::string ppm = file + ".dwebp.ppm";
  if (Run("dwebp -quiet -ppm '" + file + "' -o '" + ppm + "'") != 0) throw std::runtime_error("dwebp " + file);
  return ReadPnm(ppm);
}

TEST(WebpReader, DecodesAsLibwebpAndImageMagick) {
  const std::string rose = FileMadeBy("/usr/bin/convert rose: -resize 141x93!", "rose.png");
  const std::string logo = FileMadeBy(std::string("/usr/bin/convert ") + kTransparentLogo, "logo.png");
  const std::string lossy = FileMadeBy("cwebp -quiet -q 70 '" + rose + "' -o", "lossy.webp");
  const std::string lossyAlpha = FileMadeBy("cwebp -quiet -q 90 -alpha_q 100 '" + logo + "' -o", "logo-lossy.webp");
  const TDecodeCase cases[] = {
      {"lossy", lossy, DecodedByDwebp(lossy), 0},
      {"lossless", FileMadeBy("cwebp -quiet -lossless '" + rose + "' -o", "lossless.webp"), DecodeWithImageMagick(rose),
       0},
      {"alpha onto white", FileMadeBy("cwebp -quiet -lossless -exact '" + logo + "' -o", "logo.webp"),
       DecodeWithImageMagick(logo, "-background white -flatten"), 1},
      {"lossy alpha onto white", lossyAlpha, DecodeWithImageMagick(lossyAlpha, "-background white -flatten"), 1},
  };
  ExpectDecodedAsExpected<TWebPGraphic>(cases);
}

// An animation opens at its first picture as the canvas shows it; what it leaves transparent
// comes out white.
TEST(WebpReader, AnimationOpensAtItsFirstPicture) {
  const std::string first =
      FileMadeBy("/usr/bin/convert -size 20x10 xc:none -fill '#3060c0' -draw 'rectangle 4,2 15,7'", "frame1.png");
  const std::string second = FileMadeBy("/usr/bin/convert -size 20x10 xc:'#c03030'", "frame2.png");
  const std::string animation =
      FileMadeBy("img2webp -loop 0 -lossless -d 100 '" + first + "' -d 100 '" + second + "' -o", "animation.webp");
  EXPECT_EQ(
      FirstDifference(DecodeWithImageMagick(first, "-background white -flatten"), DecodedBy<TWebPGraphic>(animation)),
      "");
}

TEST(WebpReader, RefusesWhatItCannotShow) {
  const std::vector<uint8_t> whole = ReadFile(FileMadeBy("/usr/bin/convert rose: -quality 60", "whole.webp"));
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::string Message;
  } cases[] = {
      {"not WebP", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "WebP: invalid file"},
      {"cut in its header", {whole.begin(), whole.begin() + 20}, "WebP: the data end early"},
      {"cut in its data",
       {whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)},
       "WebP: the data end early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream stream(c.Bytes);
    TWebPGraphic webp;
    EXPECT_EQ(ErrorOf([&] { webp.LoadFromStream(stream); }), c.Message);
  }
}

TEST(WebpReader, RefusesAPictureAboveTheLimitBeforeDecoding) {
  ExpectRefusedAboveTheLimit<TWebPGraphic>(
      FileMadeBy("/usr/bin/convert -size 2000x1500 xc:gray -define webp:lossless=true", "large.webp"));
}

TEST(WebpWriter, WritesWhatDwebpReadsAndSmallerAtLowerQuality) {
  TBitmap picture;
  picture.LoadFromFile(FileMadeBy("/usr/bin/convert rose: -resize 99x61! -type truecolor", "rose.bmp"));
  const TRgbImage expected = ToRgb(picture);
  auto written = [&](const TWebPWriteSettings& settings, const std::string& name) {
    TWebPGraphic webp;
    webp.Assign(picture);
    webp.SetWriteSettings(settings);
    const std::string file = TempPath(name);
    webp.SaveToFile(file);
    return file;
  };
  EXPECT_EQ(FirstDifference(expected, DecodedByDwebp(written({.Lossless = true}, "lossless.webp"))), "");
  EXPECT_EQ(FirstDifference(expected, DecodedByDwebp(written({.Lossless = true, .Effort = 0}, "fast.webp"))), "");
  EXPECT_LE(MaxChannelDifference(expected, DecodedByDwebp(written({.Quality = 95}, "q95.webp"))), 40);
  EXPECT_LT(ReadFile(written({.Quality = 20}, "q20.webp")).size(), ReadFile(TempPath("q95.webp")).size());
}

}  // namespace
}  // namespace kolbrix::test
