// Wide-gamut photos in their colours: the ICC profile a file embeds converts its pixels to sRGB on
// reading, as ImageMagick's -profile does through LittleCMS.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cstdlib>
#include <string>

#include "formats/FormatRegistration.h"
#include "formats/codecs/IccProfiles.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/Picture.h"
#include "formats/jpeg/JpegImage.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

const std::string kSrgbProfile = "/usr/share/color/icc/ghostscript/srgb.icc";
const std::string kAdobeRgbProfile = "/usr/share/color/icc/ghostscript/a98.icc";
const std::string kCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

std::string SavedProfile(cmsHPROFILE profile, const std::string& name) {
  const std::string path = TempPath(name);
  cmsSaveProfileToFile(profile, path.c_str());
  cmsCloseProfile(profile);
  return path;
}

// A grey profile of a pure power curve, white D50.
std::string GreyGammaProfile(double gamma, const std::string& name) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  const std::string path = SavedProfile(cmsCreateGrayProfile(cmsD50_xyY(), curve), name);
  cmsFreeToneCurve(curve);
  return path;
}

// Display P3: the primaries of DCI-P3, the white point D65 and the tone curve of sRGB.
std::string DisplayP3Profile() {
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  const cmsFloat64Number srgbCurve[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  const std::string path = SavedProfile(cmsCreateRGBProfile(&white, &primaries, curves), "display-p3.icc");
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
        {FileMadeBy(embed + " -alpha on -compress none", "profiled-opacity.tif"), converted, 1},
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

bool AllGrey(const TRgbImage& image) {
  for (size_t i = 0; i < image.Rgb.size(); i += 3)
    if (image.Rgb[i] != image.Rgb[i + 1] || image.Rgb[i + 1] != image.Rgb[i + 2]) return false;
  return true;
}

// Grey pictures with a grey profile come out in sRGB's greys, as ImageMagick converts them, and
// stay grey: a JPEG, PNG files of every grey plane (a ramp of 16 or 256 levels, 16-bit samples),
// TIFF files our reader takes (8 and 16 bits) and one libtiff reads (Deflate).
TEST_F(IccProfilesTest, GreyProfilesGiveSrgbGreys) {
  for (const std::string& profile :
       {GreyGammaProfile(1.8, "grey-gamma-1.8.icc"), GreyGammaProfile(1.0, "linear-grey.icc")}) {
    SCOPED_TRACE(profile);
    const std::string embed = "/usr/bin/convert rose: -colorspace gray -type Grayscale -profile '" + profile + "'";
    const std::string jpeg = FileMadeBy(embed + " -quality 95", "grey.jpg");
    // 16-bit samples come to 8 bits (their high byte) before the profile's levels, which may
    // stretch a step of the dark greys to two.
    const struct {
      std::string File;
      int Tolerance;
    } cases[] = {
        {jpeg, 1},
        {FileMadeBy(embed + " -define png:color-type=0 -define png:bit-depth=8", "grey.png"), 1},
        {FileMadeBy(embed + " -define png:color-type=0 -define png:bit-depth=4", "grey-4-bit.png"), 1},
        {FileMadeBy(embed + " -depth 16", "grey-16-bit.png"), 2},
        {FileMadeBy(embed + " -compress none", "grey.tif"), 1},
        {FileMadeBy(embed + " -depth 16 -compress none", "grey-16-bit.tif"), 2},
        {FileMadeBy(embed + " -compress zip", "grey-deflate.tif"), 1},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.File);
      // The JPEG file's levels as the reader decodes them (the floating-point transform).
      const TRgbImage expected =
          c.File == jpeg ? ReadPnm(FileMadeBy("/usr/bin/convert -define jpeg:dct-method=float '" + jpeg +
                                                  "' -intent Perceptual -profile " + kSrgbProfile + " -depth 8",
                                              "grey-jpeg-in-srgb.ppm"))
                         : ConvertedByMagick(c.File);
      const TRgbImage actual = Opened(c.File);
      EXPECT_LE(MaxChannelDifference(expected, actual), c.Tolerance) << FirstDifference(expected, actual);
      EXPECT_TRUE(AllGrey(actual));
      ASSERT_GT(MaxChannelDifference(DecodeWithImageMagick(c.File), actual), 10);
    }
    // The JPEG picture keeps its 256 levels, their palette converted.
    TJPEGImage grey;
    grey.LoadFromFile(jpeg);
    EXPECT_EQ(grey.Bitmap().PixelFormat(), pf8bit);
  }
}

// A CMYK file's inks become colours through its profile, as tificc converts them: TIFF files our
// reader takes (8 bits, 16 bits of either byte order) and one libtiff reads (Deflate).
// LittleCMS's own sRGB, which the program converts to, is a version 4 profile: its perceptual
// intent maps the inks' black to black, as black-point compensation does.
TEST_F(IccProfilesTest, CmykProfilesGiveTheInksColours) {
  const std::string embed = "/usr/bin/convert rose: -profile " + kSrgbProfile + " -profile " + kCmykProfile;
  for (const char* options :
       {"-compress none", "-depth 16 -compress none", "-endian MSB -depth 16 -compress none", "-compress zip"}) {
    SCOPED_TRACE(options);
    const std::string tiff = FileMadeBy(embed + " " + options, "cmyk.tif");
    const TRgbImage expected = DecodeWithImageMagick(
        FileMadeBy("tificc -b -o " + kSrgbProfile + " '" + tiff + "' >/dev/null 2>&1", "cmyk-in-srgb.tif"));
    const TRgbImage actual = Opened(tiff);
    EXPECT_LE(MaxChannelDifference(expected, actual), 1) << FirstDifference(expected, actual);
  }
}

// Inks become the colours LittleCMS gives them, exactly on the converter's grid (every 17th level
// of each ink, the extremes among them) and closely between, in every layout the readers store:
// 8 bits plain or inverted, 16 bits of either byte order, an extra sample after the inks.
TEST_F(IccProfilesTest, InksOfEveryLayoutGetTheProfilesColours) {
  const std::vector<uint8_t> profile = ReadFile(kCmykProfile);
  const std::vector<std::array<uint8_t, 4>> inks = {{0, 0, 0, 0},     {255, 255, 255, 255}, {17, 153, 255, 0},
                                                    {255, 0, 0, 85},  {0, 255, 34, 238},    {7, 200, 33, 128},
                                                    {100, 50, 20, 5}, {250, 128, 3, 77}};
  const size_t onGrid = 5;
  std::vector<uint8_t> plain, expected(3 * inks.size());
  for (const auto& pixel : inks) plain.insert(plain.end(), pixel.begin(), pixel.end());
  cmsHPROFILE cmyk = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
  cmsDoTransform(transform, plain.data(), expected.data(), static_cast<cmsUInt32Number>(inks.size()));
  cmsDeleteTransform(transform);
  cmsCloseProfile(srgb);
  cmsCloseProfile(cmyk);

  std::vector<uint8_t> converted(3 * inks.size());
  TInkConverter(profile, {}).ToBgr(plain.data(), converted.data(), inks.size());
  for (size_t i = 0; i < converted.size(); ++i)
    EXPECT_LE(std::abs(converted[i] - expected[i]), i / 3 < onGrid ? 1 : 3) << "ink " << i / 3 << ", channel " << i % 3;

  std::vector<uint8_t> inverted, little, big, extra;
  for (const auto& pixel : inks) {
    for (const uint8_t ink : pixel) {
      inverted.push_back(static_cast<uint8_t>(255 - ink));
      little.insert(little.end(), {ink, ink});  // ink * 257
      big.insert(big.end(), {ink, ink});
      extra.push_back(ink);
    }
    extra.push_back(0x5A);
  }
  const struct {
    const char* Name;
    const std::vector<uint8_t>& Stored;
    TInkLayout Layout;
  } layouts[] = {
      {"inverted", inverted, {.Inverted = true}},
      {"16 bits, little-endian", little, {.BytesPerSample = 2}},
      {"16 bits, big-endian", big, {.BytesPerSample = 2, .BigEndian = true}},
      {"an extra sample", extra, {.ExtraSamples = 1}},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.Name);
    std::vector<uint8_t> bgr(3 * inks.size());
    TInkConverter(profile, layout.Layout).ToBgr(layout.Stored.data(), bgr.data(), inks.size());
    EXPECT_EQ(bgr, converted);
  }
}

// A profile that cannot be read, or one of another colour space, leaves the colours as stored
// rather than failing the file.
TEST_F(IccProfilesTest, UnusableProfilesLeaveTheColours) {
  TBitmap pixels;
  DrawOntoWhite(TBitmap(5, 3, pf24bit), pixels);
  pixels.SetPixelColor(1, 1, RGB(10, 200, 30));
  const TRgbImage before = ToRgb(pixels);
  TPalette palette = {{10, 200, 30, 0}, {90, 90, 90, 0}};
  const TPalette paletteBefore = palette;
  const std::vector<uint8_t> cmyk = ReadFile(kCmykProfile);
  for (const std::vector<uint8_t>& profile : {std::vector<uint8_t>(200, 7), cmyk}) {
    ConvertToSrgb(pixels, profile);
    ConvertToSrgb(palette, profile);
    EXPECT_EQ(FirstDifference(before, ToRgb(pixels)), "");
    EXPECT_EQ(palette, paletteBefore);
  }
  // Inks have no converter without a CMYK profile: the readers make their colours as before.
  EXPECT_FALSE(TInkConverter(ReadFile(kAdobeRgbProfile), {}));
  EXPECT_FALSE(TInkConverter({}, {}));
}

}  // namespace
}  // namespace kolbrix::test
