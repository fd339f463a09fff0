// AVIF files as avifenc writes them, decoded beside avifdec and ImageMagick, and the files the
// program writes read back by avifdec.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "formats/DecodedPictureChecks.h"
#include "formats/avif/AvifGraphic.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Orientation.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

// The redirection stands in front and the source last because avifenc takes its output path after
// the input, and FileMadeBy is given that name separately. One job keeps the encoder to a single
// thread.
std::string Avifenc(const std::string& options, const std::string& source, const std::string& name) {
  return FileMadeBy(">/dev/null 2>&1 avifenc -j 1 " + options + " '" + source + "'", name);
}

// Has avifdec write an 8-bit PNG beside the file, so that deep pictures too can be compared with
// the reader's 24-bit pixels. A failed run throws, so a damaged file ends the test instead of
// yielding a picture to compare.
TRgbImage DecodedByAvifdec(const std::string& file) {
  const std::string png = file + ".avifdec.png";
  if (Run(">/dev/null avifdec -d 8 '" + file + "' '" + png + "'") != 0) throw std::runtime_error("avifdec " + file);
  return DecodeWithImageMagick(png);
}

TEST(AvifReader, DecodesAsAvifdecAndImageMagick) {
  // Both sides are odd, so the halved colour planes of the 4:2:0 file round up to 71x47 and their
  // last column and row cover a single line of pixels.
  const std::string rose = FileMadeBy("/usr/bin/convert rose: -resize 141x93!", "rose.png");
  const std::string deep = FileMadeBy("/usr/bin/convert rose: -resize 141x93! -depth 16", "rose16.png");
  const std::string logo = FileMadeBy(std::string("/usr/bin/convert ") + kTransparentLogo, "logo.png");
  const std::string lossy = Avifenc("--min 20 --max 20", rose, "lossy.avif");
  const std::string tenBits = Avifenc("-d 10 --min 10 --max 10", deep, "ten-bits.avif");
  const std::string twelveBits = Avifenc("-d 12 -l", deep, "twelve-bits.avif");
  // The oracle depends on what encoding loses. A lossless file is held against its source, a lossy
  // one against avifdec's decoding, since the source itself differs by the compression. Only the
  // 8-bit lossless case must match exactly; reducing deep samples and blending alpha may each
  // round by one.
  const TDecodeCase cases[] = {
      {"lossless", Avifenc("-l", rose, "lossless.avif"), DecodeWithImageMagick(rose), 0},
      {"lossy 4:2:0", lossy, DecodedByAvifdec(lossy), 1},
      // avifdec rounds from its own floating-point conversion, the reader from the deep samples.
      {"10 bits", tenBits, DecodedByAvifdec(tenBits), 1},
      {"12 bits, lossless", twelveBits, DecodeWithImageMagick(deep), 1},
      {"alpha onto white", Avifenc("-l", logo, "logo.avif"), DecodeWithImageMagick(logo, "-background white -flatten"),
       1},
  };
  ExpectDecodedAsExpected<TAVIFGraphic>(cases);
}

// The pixels stay as stored; the rotation (anticlockwise) and mirror of the file, in that order,
// turn the picture on opening, as ImageMagick's -rotate, -flip and -flop do them.
TEST(AvifReader, TransformsAreTheOrientation) {
  const std::string rose = FileMadeBy("/usr/bin/convert rose:", "rose-turned.png");
  const TRgbImage stored = DecodeWithImageMagick(rose);
  // ImageMagick applies its options from left to right, so the rotation must stand before the
  // mirror here too. The built-in rose is 70x46, so a quarter turn also swaps the sides to 46x70.
  const std::pair<const char*, const char*> cases[] = {
      {"--irot 1", "-rotate -90"},
      {"--irot 3", "-rotate 90"},
      {"--imir 0", "-flip"},
      {"--imir 1", "-flop"},
      {"--irot 1 --imir 1", "-rotate -90 -flop"},
      {"--irot 2 --imir 0", "-rotate 180 -flip"},
  };
  for (const auto& [transforms, magick] : cases) {
    SCOPED_TRACE(transforms);
    const std::string file = Avifenc(std::string("-l ") + transforms, rose, "turned.avif");
    TAVIFGraphic avif;
    avif.LoadFromFile(file);
    // Compared before TurnUpright: if the reader had already turned the pixels, the orientation
    // would then be applied twice.
    EXPECT_EQ(FirstDifference(stored, ToRgb(avif)), "");
    TPicture picture;
    picture.SetGraphic(&avif);
    TurnUpright(picture);
    const TRgbImage upright = ToRgb(picture.Bitmap());
    EXPECT_EQ(FirstDifference(DecodeWithImageMagick(rose, magick), upright), "");
    // ImageMagick shows the file itself the same way round.
    EXPECT_EQ(DecodeWithImageMagick(file).Width, upright.Width);
  }
}

TEST(AvifReader, RefusesWhatItCannotShow) {
  const std::vector<uint8_t> whole =
      ReadFile(Avifenc("--min 30 --max 30", FileMadeBy("/usr/bin/convert rose:", "rose-cut.png"), "whole.avif"));
  // The first case is a well-formed 24-byte ftyp box with MP4 brands, so it has to be refused for
  // its brand and not for its structure. The other two cut one valid file: 40 bytes end within the
  // boxes, while dropping the last third, 300 bytes of 900 for instance, keeps the front and
  // shortens the coded picture.
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {"not AVIF",
       {0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'p', '4', '2', 0, 0, 0, 0, 'm', 'p', '4', '2', 'i', 's', 'o', 'm'}},
      {"cut in its boxes", {whole.begin(), whole.begin() + 40}},
      {"cut in its picture", {whole.begin(), whole.end() - static_cast<long>(whole.size() / 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream stream(c.Bytes);
    TAVIFGraphic avif;
    const std::string message = ErrorOf([&] { avif.LoadFromStream(stream); });
    // Only the prefix naming the format is fixed; the wording after it may differ from case to
    // case.
    EXPECT_TRUE(message.starts_with("AVIF: ")) << message;
  }
}

TEST(AvifReader, RefusesAPictureAboveTheLimitBeforeDecoding) {
  // A plain gray picture gives a small file, yet its 2000 x 1500 pixels need 9,000,000 bytes at 24
  // bits against a limit of 1,048,576. The refusal must therefore come from the decoded size, not
  // the file size.
  ExpectRefusedAboveTheLimit<TAVIFGraphic>(Avifenc(
      "--min 63 --max 63 -s 10", FileMadeBy("/usr/bin/convert -size 2000x1500 xc:gray", "large.png"), "large.avif"));
}

TEST(AvifWriter, WritesWhatAvifdecReads) {
  TBitmap picture;
  picture.LoadFromFile(FileMadeBy("/usr/bin/convert rose: -resize 99x61! -type truecolor", "rose.bmp"));
  const TRgbImage expected = ToRgb(picture);
  // Lossless output must return every pixel unchanged, while the lossy bound applies to the worst
  // single channel, not to an average. The names also become the file names, and the size
  // comparison at the end reads lossy.avif.
  const struct {
    const char* Name;
    TAVIFWriteSettings Settings;
    int Tolerance;
  } cases[] = {
      {"lossless", {.Lossless = true}, 0},
      {"lossy", {.Quality = 90, .Speed = 8}, 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAVIFGraphic avif;
    avif.Assign(picture);
    avif.SetWriteSettings(c.Settings);
    const std::string file = TempPath(std::string(c.Name) + ".avif");
    avif.SaveToFile(file);
    EXPECT_LE(MaxChannelDifference(expected, DecodedByAvifdec(file)), c.Tolerance);
  }
  // The same picture at the same speed but quality 20 must give a smaller file than the quality 90
  // one from the loop, which shows that the quality setting reaches the encoder.
  TAVIFGraphic small;
  small.Assign(picture);
  small.SetWriteSettings({.Quality = 20, .Speed = 8});
  small.SaveToFile(TempPath("q20.avif"));
  EXPECT_LT(ReadFile(TempPath("q20.avif")).size(), ReadFile(TempPath("lossy.avif")).size());
}

}  // namespace
}  // namespace kolbrix::test
