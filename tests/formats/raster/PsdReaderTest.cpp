/*
 * Checks the Photoshop reader in two ways: against ImageMagick and PIL on generated files, and
 * against files assembled byte by byte for modes and faults that need exact control. The builder
 * writes a header, an optional colour table, empty sections and raw planes; the refusal tests then
 * overwrite single fields of such a file at fixed offsets. Those offsets depend on the builder's
 * field order, so the two must change together. The oracle tests need the command-line tools to be
 * installed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/codecs/ColorConversions.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"
#include "formats/raster/PsdReader.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using test::TRgbImage;

// The stream ends with this function, so the tests look at the pixels after their source is gone.
// An exception from the load passes through to the caller, which the refusal tests rely on.
std::unique_ptr<TPSDGraphic> LoadBytes(const std::vector<uint8_t>& bytes) {
  auto psd = std::make_unique<TPSDGraphic>();
  TMemoryStream stream(bytes);
  psd->LoadFromStream(stream);
  return psd;
}

void PutBE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // Writes the most significant byte first: 30000 in four bytes becomes 0, 0, 0x75, 0x30. At most
  // four bytes may be asked for, since a 32-bit value cannot be shifted by 32 or more.
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A Photoshop file with empty sections and raw planes, the channels one after the other.
std::vector<uint8_t> RawFile(uint16_t mode, uint16_t depth, uint32_t width, uint32_t height, uint16_t channels,
                             const std::vector<uint8_t>& planes, const std::vector<uint8_t>& colorData = {}) {
  // Signature, version 1 and six reserved bytes fill offsets 0 to 11. The channel count follows at
  // 12, height at 14, width at 18, depth at 22, mode at 24 and the colour data's length at 26.
  std::vector<uint8_t> out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  PutBE(out, channels, 2);
  // Height comes before width in the file, although the parameters take width first.
  PutBE(out, height, 4);
  PutBE(out, width, 4);
  PutBE(out, depth, 2);
  PutBE(out, mode, 2);
  PutBE(out, static_cast<uint32_t>(colorData.size()), 4);
  out.insert(out.end(), colorData.begin(), colorData.end());
  PutBE(out, 0, 4);  // image resources
  PutBE(out, 0, 4);  // layers and masks
  PutBE(out, 0, 2);  // raw
  out.insert(out.end(), planes.begin(), planes.end());
  return out;
}

struct TOracleCase {
  const char* Name;
  std::string Options;  // ImageMagick options that make the file
  uint16_t Mode;
  uint16_t Depth;
  uint16_t Compression;
  // The decoders to agree with: I ImageMagick, P PIL. ImageMagick cannot read back its own
  // indexed files and changes the colours of a composite with transparency; PIL turns CMYK into RGB
  // by another rule and 16-bit samples are not read by it.
  std::string Oracles = "IP";
  // ImageMagick rounds 16-bit samples where this reader takes their high byte, and rounds the
  // same CMYK rule differently.
  int Tolerance = 0;
};

class PsdOracleTest : public testing::TestWithParam<TOracleCase> {};

TEST_P(PsdOracleTest, DecodesLikeImageMagickAndPil) {
  // The fixed seed makes the fractal repeatable, and the odd width of 37 shows mistakes in row
  // length that a rounder number could hide.
  const TOracleCase& c = GetParam();
  const std::string file = test::TempPath(std::string(c.Name) + ".psd");
  ASSERT_EQ(test::Run("/usr/bin/convert -size 37x11 -seed 5 plasma:fractal " + c.Options + " " + file), 0);
  const std::vector<uint8_t> bytes = test::ReadFile(file);
  // Makes sure the header bytes read next exist.
  ASSERT_GT(bytes.size(), 26u);
  // Confirms that ImageMagick wrote the depth and mode the case is about. It may choose another
  // form for a picture, and the comparison would then pass without testing the intended path.
  ASSERT_EQ(bytes[23] | bytes[22] << 8, c.Depth);
  ASSERT_EQ(bytes[25], c.Mode);

  TPSDGraphic psd;
  psd.LoadFromFile(file);
  const TRgbImage actual = test::ToRgb(psd);
  // The tolerance applies to ImageMagick alone; where PIL is an oracle it must agree exactly.
  if (c.Oracles.find('I') != std::string::npos) {
    EXPECT_LE(test::MaxChannelDifference(test::DecodeWithImageMagick(file), actual), c.Tolerance);
  }
  if (c.Oracles.find('P') != std::string::npos) {
    EXPECT_EQ(test::FirstDifference(test::DecodeWithPil(file), actual), "");
  }
}

// The modes used are 1 for grey, 2 for indexed, 3 for RGB and 4 for CMYK. The 16-bit CMYK case
// allows a difference of 2 because both rounding differences, that of the samples and that of the
// CMYK rule, can meet in one value.
INSTANTIATE_TEST_SUITE_P(
    ImageMagick, PsdOracleTest,
    testing::Values(TOracleCase{"rgb_raw", "-depth 8 -compress None", 3, 8, 0},
                    TOracleCase{"rgb_packbits", "-depth 8 -compress RLE", 3, 8, 1},
                    TOracleCase{"rgb_alpha_packbits", "-depth 8 -alpha set -channel A -fx 0.5 -compress RLE", 3, 8, 1,
                                "P"},
                    TOracleCase{"rgb_16bit_raw", "-depth 16 -compress None", 3, 16, 0, "I", 1},
                    TOracleCase{"rgb_16bit_packbits", "-depth 16 -compress RLE", 3, 16, 1, "I", 1},
                    TOracleCase{"grey_raw", "-depth 8 -colorspace Gray -compress None", 1, 8, 0},
                    TOracleCase{"grey_16bit_packbits", "-depth 16 -colorspace Gray -compress RLE", 1, 16, 1, "I", 1},
                    TOracleCase{"indexed", "-depth 8 -type Palette", 2, 8, 0, "P"},
                    TOracleCase{"cmyk_raw", "-depth 8 -colorspace CMYK -compress None", 4, 8, 0, "I", 1},
                    TOracleCase{"cmyk_packbits", "-depth 8 -colorspace CMYK -compress RLE", 4, 8, 1, "I", 1},
                    TOracleCase{"cmyk_16bit_packbits", "-depth 16 -colorspace CMYK -compress RLE", 4, 16, 1, "I", 2}),
    [](const testing::TestParamInfo<TOracleCase>& info) { return std::string(info.param.Name); });

TEST(PsdReader, BitmapModeShowsSetBitsBlackLikeImageMagick) {
  const std::string file = test::TempPath("bitmap.psd");
  // Ten pixels take two bytes per row, with the last six bits unused. 0xA5 0x40 gives 1010010101
  // and 0x0F 0xC0 gives 0000111111, read from the highest bit, so the first pixel is set and the
  // second clear.
  test::WriteFile(file, RawFile(0, 1, 10, 2, 1, {0xA5, 0x40, 0x0F, 0xC0}));
  TPSDGraphic psd;
  psd.LoadFromFile(file);
  EXPECT_EQ(psd.PixelFormat(), pf1bit);
  EXPECT_EQ(psd.GetPixelColor(0, 0), clBlack);
  EXPECT_EQ(psd.GetPixelColor(1, 0), clWhite);
  EXPECT_EQ(test::FirstDifference(test::DecodeWithImageMagick(file), test::ToRgb(psd)), "");
}

TEST(PsdReader, DuotoneLoadsAsGreyLikePil) {
  const std::string file = test::TempPath("duotone.psd");
  // The duotone specification in the colour mode data is not used for showing.
  test::WriteFile(file, RawFile(8, 8, 3, 1, 1, {0, 100, 255}, std::vector<uint8_t>(40, 7)));
  TPSDGraphic psd;
  psd.LoadFromFile(file);
  // The 40 bytes of colour data must be skipped by their length; otherwise the sections after them
  // would be read from the wrong place and the three grey levels would not come out.
  EXPECT_EQ(test::ToRgb(psd), (TRgbImage{3, 1, {0, 0, 0, 100, 100, 100, 255, 255, 255}}));
  EXPECT_EQ(test::FirstDifference(test::DecodeWithPil(file), test::ToRgb(psd)), "");
}

TEST(PsdReader, CmykFullInkIsBlackAndNoInkWhite) {
  // Stored values 0 are full ink, 255 none.
  const auto psd = LoadBytes(RawFile(4, 8, 2, 1, 4, {0, 255, 0, 255, 0, 255, 0, 255}));
  // The planes follow one another, so each pair in the data is one ink for both pixels: the first
  // pixel takes the four zeros, the second the four 255s.
  EXPECT_EQ(test::ToRgb(*psd), (TRgbImage{2, 1, {0, 0, 0, 255, 255, 255}}));
}

TEST(PsdReader, LabIsConvertedByTheLabRule) {
  // L 255, a* and b* 0; L 128, a* +40, b* -60; L 60, a* -30, b* +20.
  const auto psd = LoadBytes(RawFile(9, 8, 3, 1, 3, {255, 128, 60, 128, 168, 98, 128, 68, 148}));
  TRgbImage expected{3, 1, {}};
  // In the file a* and b* are stored with 128 added, so 168 means +40 and 68 means -60. The
  // expected colours come from the conversion function itself, which leaves the offset and the
  // plane order as what this comparison checks.
  for (const TRgb rgb : {LabToRgb8(255, 0, 0), LabToRgb8(128, 40, -60), LabToRgb8(60, -30, 20)})
    expected.Rgb.insert(expected.Rgb.end(), {rgb.Red, rgb.Green, rgb.Blue});
  EXPECT_EQ(test::ToRgb(*psd), expected);
  EXPECT_GE(expected.Rgb[0], 250);  // white stays white
}

TEST(PsdReader, RefusesWhatItCannotRead) {
  // Takes the bytes by value, so the good file stays unchanged and patches can be nested. The
  // values must fit inside the file, because the copy does not make it longer.
  auto patched = [](std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> values) {
    std::copy(values.begin(), values.end(), bytes.begin() + at);
    return bytes;
  };
  const std::vector<uint8_t> good = RawFile(3, 8, 2, 2, 3, std::vector<uint8_t>(12, 9));
  // The file ends with the two-byte compression field and 12 plane bytes, so the field starts at
  // 52 - 14 = 38.
  const size_t compressionAt = good.size() - 12 - 2;
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::string Message;
  } cases[] = {
      {"wrong signature", patched(good, 0, {'8', 'B', 'P', 'X'}), "Not a valid psd file."},
      {"large document format", patched(good, 5, {2}), "PSD: only version 1 files are supported"},
      {"multichannel", patched(good, 25, {7}), "PSD: unsupported color mode"},
      {"32-bit samples", patched(good, 23, {32}), "PSD: unsupported sample depth"},
      {"16-bit indexed", patched(patched(good, 25, {2}), 23, {16}), "PSD: unsupported sample depth"},
      {"RGB with two channels", patched(good, 13, {2}), "Not a valid psd file."},
      {"no width", patched(good, 18, {0, 0, 0, 0}), "Not a valid psd file."},
      {"ZIP data", patched(good, compressionAt, {0, 2}), "PSD: unsupported compression"},
      {"raw planes cut short", {good.begin(), good.end() - 1}, "Erreur de lecture du flux"},
      {"section longer than the file", patched(good, 26, {0x7F, 0, 0, 0}), "Erreur de lecture du flux"},
      {"huge picture from a few PackBits bytes",
       patched(patched(patched(good, 14, {0, 0, 0x75, 0x30}), 18, {0, 0, 0x75, 0x30}), compressionAt, {0, 1}),
       "Erreur de lecture du flux"},
  };
  for (const auto& c : cases) EXPECT_EQ(test::ErrorOf([&] { LoadBytes(c.Bytes); }), c.Message) << c.Name;

  // 30000 × 30000 from a table of counts of 1: more pixels than the data could hold.
  std::vector<uint8_t> huge = patched(patched(good, 14, {0, 0, 0x75, 0x30}), 18, {0, 0, 0x75, 0x30});
  // Cuts off the raw compression field and the planes, so that a PackBits field, its table and its
  // data can take their place.
  huge.resize(compressionAt);
  PutBE(huge, 1, 2);
  // One count for each row of each of the three channels, 90000 in all. The same number of data
  // bytes follows, so the stream does not run out and the refusal has to come from comparing the
  // picture's size with its data.
  for (int i = 0; i < 3 * 30000; ++i) PutBE(huge, 1, 2);
  huge.resize(huge.size() + 3 * 30000, 0);
  EXPECT_EQ(test::ErrorOf([&] { LoadBytes(huge); }), "PSD: image larger than its data");
}

TEST(PsdReader, EveryPrefixOfAFileFailsCleanly) {
  for (const char* options : {"-compress RLE", "-colorspace CMYK -compress None", "-type Palette"}) {
    const std::string file = test::TempPath("prefix.psd");
    ASSERT_EQ(
        test::Run("/usr/bin/convert -size 9x4 -seed 3 plasma:fractal -depth 8 " + std::string(options) + " " + file),
        0);
    const std::vector<uint8_t> bytes = test::ReadFile(file);
    // Starts with the empty file and stops one byte short of the whole. Which message appears
    // depends on where the cut falls, so the test asks only that there is an error.
    for (size_t length = 0; length < bytes.size(); ++length)
      EXPECT_NE(test::ErrorOf([&] { LoadBytes({bytes.begin(), bytes.begin() + length}); }), "no error") << length;
  }
}

}  // namespace
}  // namespace kolbrix::formats
