// Photographs from print workflows hold inks, not colours: CMYK and YCCK JPEG files open as the
// colours those inks make, read inverted when an Adobe marker says Adobe's programs wrote them.
#include <gtest/gtest.h>

#include "formats/core/Bitmap.h"
#include "formats/core/Streams.h"
#include "formats/jpeg/JpegImage.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

std::string Made(const std::string& name, const std::string& command) {
  const std::string file = TempPath(name);
  if (Run(command + " '" + file + "'") != 0) throw std::runtime_error("cannot make " + name);
  return file;
}

// PIL writes CMYK files with an Adobe marker and inverted inks, with the colour profile given.
std::string PilCmyk(const std::string& name, const std::string& profile = "") {
  const std::string saveProfile = profile.empty() ? "" : ", icc_profile=open('" + profile + "', 'rb').read()";
  return Made(name,
              "/usr/bin/convert rose: ppm:- | /usr/bin/python3 -c \"import sys, io; from PIL import Image; "
              "Image.open(io.BytesIO(sys.stdin.buffer.read())).convert('CMYK').save(sys.argv[1], quality=90" +
                  saveProfile + ")\"");
}

// The same file without its Adobe marker: its inks are now read as stored.
std::string WithoutAdobeMarker(const std::string& source, const std::string& name) {
  std::vector<uint8_t> bytes = ReadFile(source);
  for (size_t i = 2; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xEE) {
      bytes.erase(bytes.begin() + static_cast<long>(i),
                  bytes.begin() + static_cast<long>(i + 2 + (bytes[i + 2] << 8 | bytes[i + 3])));
      break;
    }
  const std::string file = TempPath(name);
  WriteFile(file, bytes);
  return file;
}

TRgbImage DecodeWithDjpeg(const std::string& file) {
  const std::string out = file + ".ppm";
  if (Run("djpeg -dct float -pnm -outfile '" + out + "' '" + file + "'") != 0) throw std::runtime_error("djpeg");
  return ReadPnm(out);
}

// The stored inks as PIL reads them (it takes every CMYK file for Adobe's, inverted), turned into
// colours by ImageMagick's CMYK to sRGB conversion without colour profiles.
TRgbImage StoredInksThroughImageMagick(const std::string& file) {
  const std::string inks = file + ".cmyk", out = file + ".ppm";
  if (Run("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
          "open(sys.argv[2], 'wb').write(bytes(255 - v for v in im.tobytes()))\" '" +
          file + "' '" + inks + "'") != 0 ||
      Run("/usr/bin/convert -size 70x46 -depth 8 'cmyk:" + inks + "' -colorspace sRGB '" + out + "'") != 0)
    throw std::runtime_error("cannot convert the inks of " + file);
  return ReadPnm(out);
}

TRgbImage Luma(TRgbImage image) {
  for (size_t i = 0; i < image.Rgb.size(); i += 3) {
    const auto luma =
        static_cast<uint8_t>(0.299 * image.Rgb[i] + 0.587 * image.Rgb[i + 1] + 0.114 * image.Rgb[i + 2] + 0.5);
    image.Rgb[i] = image.Rgb[i + 1] = image.Rgb[i + 2] = luma;
  }
  return image;
}

TEST(JpegCmyk, InksBecomeTheColoursTheyMake) {
  const std::string adobeCmyk = PilCmyk("adobe-cmyk.jpg");
  const struct {
    const char* Name;
    std::string File;
    TRgbImage Expected;
    int Tolerance;
  } cases[] = {
      // ImageMagick writes YCCK.
      {"YCCK, Adobe", Made("ycck.jpg", "/usr/bin/convert rose: -colorspace CMYK"),
       DecodeWithDjpeg(TempPath("ycck.jpg")), 1},
      {"CMYK, Adobe", adobeCmyk, DecodeWithDjpeg(adobeCmyk), 1},
      {"CMYK, no Adobe marker", WithoutAdobeMarker(adobeCmyk, "plain-cmyk.jpg"),
       StoredInksThroughImageMagick(TempPath("plain-cmyk.jpg")), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(c.File);
    EXPECT_EQ(jpeg.Bitmap().PixelFormat(), pf24bit);
    EXPECT_LE(MaxChannelDifference(c.Expected, ToRgb(jpeg.Bitmap())), c.Tolerance);
    // Grey output gives the colours' luma; 256-colour output the nearest colours of the palette.
    TJPEGImage grey, eightBit;
    grey.LoadFromFile(c.File);
    grey.SetGrayscale(true);
    eightBit.LoadFromFile(c.File);
    eightBit.SetPixelFormat(jf8Bit);
    EXPECT_EQ(grey.Bitmap().PixelFormat(), pf8bit);
    EXPECT_LE(MaxChannelDifference(Luma(c.Expected), ToRgb(grey.Bitmap())), c.Tolerance + 1);
    EXPECT_EQ(eightBit.Bitmap().PixelFormat(), pf8bit);
    EXPECT_LE(MaxChannelDifference(c.Expected, ToRgb(eightBit.Bitmap())), 40);
  }
}

// Inks with a CMYK profile become the colours the profile gives them, as ImageMagick decodes the
// inks (reading every CMYK file as Adobe's, inverted; negated back for a file without the marker)
// and tificc converts them. LittleCMS's own sRGB, which the program converts to, is a version 4
// profile whose perceptual intent maps the inks' black to black, as black-point compensation does.
TEST(JpegCmyk, ProfilesGiveTheInksTheirColours) {
  const std::string profile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
  const std::string srgb = "/usr/share/color/icc/ghostscript/srgb.icc";
  const std::string pil = PilCmyk("profiled-cmyk.jpg", profile);
  const struct {
    const char* Name;
    std::string File;
    const char* Negate;
  } cases[] = {
      {"YCCK, Adobe", Made("profiled-ycck.jpg", "/usr/bin/convert rose: -profile " + srgb + " -profile " + profile),
       ""},
      {"CMYK, Adobe", pil, ""},
      {"CMYK, no Adobe marker", WithoutAdobeMarker(pil, "profiled-plain-cmyk.jpg"), "-negate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string inks = c.File + ".tif", converted = c.File + "-srgb.tif";
    ASSERT_EQ(
        test::Run("/usr/bin/convert -define jpeg:dct-method=float '" + c.File + "' " + c.Negate + " -compress none '" +
                  inks + "' && tificc -b -o " + srgb + " '" + inks + "' '" + converted + "' >/dev/null 2>&1"),
        0);
    const TRgbImage expected = DecodeWithImageMagick(converted);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(c.File);
    EXPECT_LE(MaxChannelDifference(expected, ToRgb(jpeg.Bitmap())), 1)
        << FirstDifference(expected, ToRgb(jpeg.Bitmap()));
    // Unprofiled, the same inks make other colours.
    EXPECT_GT(MaxChannelDifference(DecodeWithDjpeg(c.File), ToRgb(jpeg.Bitmap())), 10);
  }
}

}  // namespace
}  // namespace kolbrix::test
