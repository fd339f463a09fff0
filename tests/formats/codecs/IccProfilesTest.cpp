// Wide-gamut photos in their colours: the ICC profile a file embeds converts its pixels to sRGB on
// reading, as ImageMagick's -profile does through LittleCMS.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <string>

#include "formats/FormatRegistration.h"
#include "formats/codecs/IccProfiles.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/Picture.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

const std::string kSrgbProfile = "/usr/share/color/icc/ghostscript/srgb.icc";
const std::string kAdobeRgbProfile = "/usr/share/color/icc/ghostscript/a98.icc";

// Display P3: the primaries of DCI-P3, the white point D65 and the tone curve of sRGB.
std::string DisplayP3Profile() {
  const std::string path = TempPath("display-p3.icc");
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  const cmsFloat64Number srgbCurve[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsSaveProfileToFile(profile, path.c_str());
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return path;
}

// A decoded picture with its embedded profile, converted to sRGB by ImageMagick.
TRgbImage ConvertedByMagick(const std::string& decoded) {
  return DecodeWithImageMagick(decoded, "-intent Perceptual -profile " + kSrgbProfile);
}

TRgbImage Opened(const std::string& file) {
  TPicture picture;
  picture.LoadFromFile(file);
  TBitmap pixels;
  DrawOntoWhite(*picture.Graphic(), pixels);
  return ToRgb(pixels);
}

class IccProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterFileFormats(); }
};

TEST_F(IccProfilesTest, EmbeddedProfilesBecomeSrgb) {
  for (const std::string& profile : {kAdobeRgbProfile, DisplayP3Profile()}) {
    SCOPED_TRACE(profile);
    const std::string embed = "/usr/bin/convert rose: -profile '" + profile + "'";
    const std::string png = FileMadeBy(embed, "profiled.png");
    // The lossless files hold the PNG's pixels: its conversion is theirs.
    const TRgbImage converted = ConvertedByMagick(png);
    ASSERT_GT(MaxChannelDifference(DecodeWithImageMagick(png), converted), 10);
    // The JPEG file's pixels as the reader decodes them (djpeg's floating-point transform), then
    // converted by ImageMagick.
    const std::string palette = FileMadeBy(embed + " -colors 64 -type Palette", "profiled-palette.png");
    const std::string jpeg = FileMadeBy(embed + " -quality 95", "profiled.jpg");
    const std::string jxl = FileMadeBy(">/dev/null 2>&1 cjxl -d 1 '" + png + "'", "profiled-lossy.jxl");
    const std::string heic = FileMadeBy("heif-enc -q 90 '" + png + "' >/dev/null -o", "profiled.heic");
    const TRgbImage jpegConverted =
        ReadPnm(FileMadeBy("djpeg -dct float '" + jpeg + "' | /usr/bin/convert ppm:- -profile '" + profile +
                               "' -intent Perceptual -profile " + kSrgbProfile,
                           "profiled-jpeg.ppm"));
    const struct {
      std::string File;
      TRgbImage Expected;
      int Tolerance;
    } cases[] = {
        {png, converted, 1},
        {palette, ConvertedByMagick(palette), 1},
        {FileMadeBy(embed + " -compress none", "profiled.tif"), converted, 1},
        {FileMadeBy(embed + " -define webp:lossless=true", "profiled.webp"), converted, 1},
        {FileMadeBy(">/dev/null 2>&1 avifenc -l --icc '" + profile + "' '" + png + "'", "profiled.avif"), converted, 1},
        {jpeg, jpegConverted, 1},
        {FileMadeBy(">/dev/null 2>&1 cjxl -d 0 '" + png + "'", "profiled.jxl"), converted, 1},
        // The lossy files' pixels as their own tools decode them, with the profile they keep, then
        // converted by ImageMagick; libjxl turns its own colour space into sRGB directly.
        {jxl, ConvertedByMagick(FileMadeBy("djxl '" + jxl + "' >/dev/null 2>&1", "profiled-jxl.png")), 8},
        {heic, ConvertedByMagick(FileMadeBy("heif-convert '" + heic + "' >/dev/null", "profiled-heic.png")), 1},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.File);
      const TRgbImage actual = Opened(c.File);
      EXPECT_LE(MaxChannelDifference(c.Expected, actual), c.Tolerance) << FirstDifference(c.Expected, actual);
    }
  }
}

// A profile that cannot be read, or one of another colour space, leaves the colours as stored
// rather than failing the file.
TEST_F(IccProfilesTest, UnusableProfilesLeaveTheColours) {
  TBitmap pixels;
  DrawOntoWhite(TBitmap(5, 3, pf24bit), pixels);
  pixels.SetPixelColor(1, 1, RGB(10, 200, 30));
  const TRgbImage before = ToRgb(pixels);
  std::vector<uint8_t> grey = ReadFile("/usr/share/color/icc/ghostscript/sgray.icc");
  for (const std::vector<uint8_t>& profile : {std::vector<uint8_t>(200, 7), grey}) {
    ConvertToSrgb(pixels, profile);
    EXPECT_EQ(FirstDifference(before, ToRgb(pixels)), "");
  }
}

}  // namespace
}  // namespace kolbrix::test
