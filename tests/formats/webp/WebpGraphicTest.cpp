// WebP files as browsers and cameras save them, decoded beside libwebp's own tools and
// ImageMagick, and the files the program writes read back by dwebp.
#include <gtest/gtest.h>

#include <string>

#include "formats/core/Bitmap.h"
#include "formats/core/Streams.h"
#include "formats/webp/WebpGraphic.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

// Runs a shell command that writes the file name it is given last; returns that path.
std::string FileBy(const std::string& command, const std::string& name) {
  // The path is appended as the last argument, so a command must end where its output name
  // belongs, as with "-o" for cwebp. A failing tool throws, which ends the test with the file's
  // name instead of a misleading pixel difference.
  const std::string path = TempPath(name);
  if (Run(command + " '" + path + "'") != 0) throw std::runtime_error("cannot make " + name);
  return path;
}

TRgbImage Decoded(const std::string& file) {
  TWebPGraphic webp;
  webp.LoadFromFile(file);
  // Even a file with transparency must load as plain 24-bit colour, so the blending onto white has
  // to be finished by then.
  EXPECT_EQ(webp.PixelFormat(), pf24bit);
  return ToRgb(webp);
}

TRgbImage DecodedByDwebp(const std::string& file) {
  const std::string ppm = file + ".dwebp.ppm";
  if (Run("dwebp -quiet -ppm '" + file + "' -o '" + ppm + "'") != 0) throw std::runtime_error("dwebp " + file);
  return ReadPnm(ppm);
}

TEST(WebpReader, DecodesAsLibwebpAndImageMagick) {
  // The "!" forces the exact size. Both sides are odd, so the halved colour planes of lossy WebP
  // have to round up: 71 x 47 for 141 x 93.
  const std::string rose = FileBy("/usr/bin/convert rose: -resize 141x93!", "rose.png");
  // A logo on a transparent background, half-transparent at its border.
  const std::string logo = FileBy(
      "/usr/bin/convert -size 40x30 xc:none -fill 'rgba(200,30,60,1)' -draw 'circle 20,15 20,4' "
      "-fill 'rgba(20,90,200,0.5)' -draw 'rectangle 0,0 12,29'",
      "logo.png");
  // Braced initialisers run from left to right. The lossy cases rely on that: File creates the
  // WebP first, and Expected then decodes the same path. The lossless cases can use the source
  // picture as reference, while lossy coding changes pixels and needs another decoder's result.
  // The cases with alpha allow a difference of 1, since blending half-transparent pixels onto
  // white may round differently.
  const struct {
    const char* Name;
    std::string File;
    TRgbImage Expected;
    int Tolerance;
  } cases[] = {
      {"lossy", FileBy("cwebp -quiet -q 70 '" + rose + "' -o", "lossy.webp"), DecodedByDwebp(TempPath("lossy.webp")),
       0},
      {"lossless", FileBy("cwebp -quiet -lossless '" + rose + "' -o", "lossless.webp"),
       ReadPnm(FileBy("/usr/bin/convert '" + rose + "'", "rose.ppm")), 0},
      {"alpha onto white", FileBy("cwebp -quiet -lossless -exact '" + logo + "' -o", "logo.webp"),
       DecodeWithImageMagick(logo, "-background white -flatten"), 1},
      {"lossy alpha onto white", FileBy("cwebp -quiet -q 90 -alpha_q 100 '" + logo + "' -o", "logo-lossy.webp"),
       DecodeWithImageMagick(TempPath("logo-lossy.webp"), "-background white -flatten"), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRgbImage actual = Decoded(c.File);
    // A wrong size ends the whole test here, so the later cases do not run and no pixels of unlike
    // pictures are compared.
    ASSERT_EQ(actual.Width, c.Expected.Width);
    ASSERT_EQ(actual.Height, c.Expected.Height);
    EXPECT_LE(MaxChannelDifference(c.Expected, actual), c.Tolerance) << FirstDifference(c.Expected, actual);
  }
}

// An animation opens at its first picture as the canvas shows it; what it leaves transparent
// comes out white.
TEST(WebpReader, AnimationOpensAtItsFirstPicture) {
  const std::string first =
      FileBy("/usr/bin/convert -size 20x10 xc:none -fill '#3060c0' -draw 'rectangle 4,2 15,7'", "frame1.png");
  // The second picture is solid red over the full canvas, so showing it instead of the first, or
  // mixing the two, could not go unnoticed. Both are stored without loss, which allows an exact
  // comparison.
  const std::string second = FileBy("/usr/bin/convert -size 20x10 xc:'#c03030'", "frame2.png");
  const std::string animation =
      FileBy("img2webp -loop 0 -lossless -d 100 '" + first + "' -d 100 '" + second + "' -o", "animation.webp");
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(first, "-background white -flatten"), Decoded(animation)), "");
}

TEST(WebpReader, RefusesWhatItCannotShow) {
  // One valid file serves for both truncated cases. 20 bytes cover the 12-byte RIFF header and the
  // 8-byte header of the first chunk, so nothing of that chunk's content is left. The WAVE case
  // has a valid RIFF signature and must be refused for its form type.
  const std::vector<uint8_t> whole = ReadFile(FileBy("/usr/bin/convert rose: -quality 60", "whole.webp"));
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
  const std::string large = FileBy("/usr/bin/convert -size 4000x3000 xc:gray -define webp:lossless=true", "large.webp");
  TWebPGraphic webp;
  // 4000 * 3000 is 12,000,000 pixels against a limit of 1,048,576, so the picture is too large
  // even at one byte per pixel. Only the part of the message with the dimensions is compared.
  const std::string message = ErrorOf([&] { webp.LoadFromFile(large, {.PixelBufferLimit = 1 << 20}); });
  EXPECT_NE(message.find("Image trop grande : 4000 x 3000 pixels"), std::string::npos) << message;
}

TEST(WebpWriter, WritesWhatDwebpReads) {
  TBitmap picture;
  picture.LoadFromFile(FileBy("/usr/bin/convert rose: -resize 99x61! -type truecolor", "rose.bmp"));
  const TRgbImage expected = ToRgb(picture);
  // Both lossless settings must return the exact pixels, whatever the effort. The lossy case only
  // bounds the worst channel error at 40. Fields that a case does not name keep their defaults.
  const struct {
    const char* Name;
    TWebPWriteSettings Settings;
    int Tolerance;
  } cases[] = {
      {"lossless", {.Lossless = true}, 0},
      {"lossless, fastest", {.Lossless = true, .Effort = 0}, 0},
      {"lossy", {.Quality = 95}, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWebPGraphic webp;
    webp.Assign(picture);
    webp.SetWriteSettings(c.Settings);
    // The case name becomes part of the file name, spaces and comma included, which works because
    // DecodedByDwebp quotes its paths.
    const std::string file = TempPath(std::string(c.Name) + ".webp");
    webp.SaveToFile(file);
    EXPECT_LE(MaxChannelDifference(expected, DecodedByDwebp(file)), c.Tolerance);
  }
}

TEST(WebpWriter, QualityMakesTheFileSmaller) {
  TBitmap picture;
  picture.LoadFromFile(FileBy("/usr/bin/convert rose: -resize 300x200! -type truecolor", "rose-q.bmp"));
  // Each call encodes the same picture with a new graphic, so no setting carries over from one
  // quality to the next.
  auto sizeAt = [&](int quality) {
    TWebPGraphic webp;
    webp.Assign(picture);
    webp.SetWriteSettings({.Quality = quality});
    TMemoryStream stream;
    webp.SaveToStream(stream);
    return stream.Bytes().size();
  };
  // Only the order of the two sizes is checked, since exact byte counts depend on the encoder.
  EXPECT_LT(sizeAt(20), sizeAt(90));
}

}  // namespace
}  // namespace kolbrix::test
