// HEIC files as heif-enc writes them, decoded beside heif-convert and ImageMagick.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/DecodedPictureChecks.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Streams.h"
#include "formats/heif/HeifGraphic.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

// The redirections stand in front because FileMadeBy adds the file name at the end, right after
// -o. Sources may name several pictures, which then go into one file.
std::string HeifEnc(const std::string& options, const std::string& sources, const std::string& name) {
  return FileMadeBy(">/dev/null 2>&1 heif-enc " + options + " " + sources + " -o", name);
}

// heif-convert's picture (the first of several, which it numbers); deep pictures come as 16-bit PNG
// files that ImageMagick rounds to 8 bits.
TRgbImage DecodedByHeifConvert(const std::string& file, const std::string& options = "") {
  // The result is written beside the input, with .png added to the full name. For a file with
  // several pictures the first is then called two.heic-1.png, so the presence of such a file tells
  // the two cases apart.
  if (Run(">/dev/null heif-convert '" + file + "' '" + file + ".png'") != 0) throw std::runtime_error("heif-convert");
  const std::string first = file + "-1.png";
  return DecodeWithImageMagick(std::filesystem::exists(first) ? first : file + ".png", options);
}

TEST(HeifReader, DecodesAsHeifConvert) {
  // The exclamation mark forces the exact size. Neither 141 nor 93 is a multiple of the codec's
  // 8-pixel blocks, so the decoder must also cut the padding off at the right and bottom.
  const std::string rose = FileMadeBy("/usr/bin/convert rose: -resize 141x93!", "rose.png");
  const std::string other = FileMadeBy("/usr/bin/convert -size 141x93 gradient:red-blue", "gradient.png");
  const std::string deep = FileMadeBy("/usr/bin/convert rose: -resize 141x93! -depth 16", "rose16.png");
  const std::string logo = FileMadeBy(std::string("/usr/bin/convert ") + kTransparentLogo, "logo.png");
  const std::string lossy = HeifEnc("-q 60", rose, "lossy.heic");
  const std::string tenBits = HeifEnc("-q 80 -b 10", deep, "ten-bits.heic");
  const std::string alpha = HeifEnc("-q 90", logo, "logo.heic");
  const std::string both = HeifEnc("-q 90", "'" + rose + "' '" + other + "'", "two.heic");
  // The last number of each case is the difference allowed in a channel: none where both sides get
  // 8 bits directly, 1 where 10 bits are rounded, 2 after two roundings.
  const TDecodeCase cases[] = {
      {"lossy", lossy, DecodedByHeifConvert(lossy), 0},
      {"10 bits", tenBits, DecodedByHeifConvert(tenBits), 1},
      // Rounded twice on the way: by libheif into 8 bits, by ImageMagick onto white.
      {"alpha onto white", alpha, DecodedByHeifConvert(alpha, "-background white -flatten"), 2},
      // The first picture is the primary one.
      {"two pictures", both, DecodedByHeifConvert(both), 0},
  };
  ExpectDecodedAsExpected<THEIFGraphic>(cases);
  // Compares with the source photo as well, which shows that the first picture was taken and not
  // the gradient. The wide margin of 40 leaves room for the loss in compression.
  EXPECT_LE(MaxChannelDifference(DecodeWithImageMagick(rose), DecodedBy<THEIFGraphic>(both)), 40);
}

TEST(HeifReader, RefusesWhatItCannotShow) {
  const std::vector<uint8_t> whole =
      ReadFile(HeifEnc("-q 50", FileMadeBy("/usr/bin/convert rose:", "rose-cut.png"), "whole.heic"));
  // The first case is a complete 16-byte file type box, but its brand is that of an MP4 file. The
  // other two are cut from a good file: the first 60 bytes, and all but the last third.
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {"not HEIF", {0, 0, 0, 16, 'f', 't', 'y', 'p', 'm', 'p', '4', '2', 0, 0, 0, 0}},
      {"cut in its boxes", {whole.begin(), whole.begin() + 60}},
      {"cut in its picture", {whole.begin(), whole.end() - static_cast<long>(whole.size() / 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream stream(c.Bytes);
    THEIFGraphic heif;
    // ErrorOf gives the text "no error" when nothing is thrown, so a file that opens by mistake
    // fails the check of the prefix too.
    const std::string message = ErrorOf([&] { heif.LoadFromStream(stream); });
    EXPECT_TRUE(message.starts_with("HEIF: ")) << message;
    EXPECT_FALSE(message.ends_with("\n")) << "one line, as every other message";
  }
}

TEST(HeifReader, RefusesAPictureAboveTheLimitBeforeDecoding) {
  // Three million pixels of one grey make a small file with large dimensions, so the size of the
  // file gives no hint of the memory its picture needs.
  ExpectRefusedAboveTheLimit<THEIFGraphic>(
      HeifEnc("-q 10", FileMadeBy("/usr/bin/convert -size 2000x1500 xc:gray", "large.png"), "large.heic"));
}

}  // namespace
}  // namespace kolbrix::test
