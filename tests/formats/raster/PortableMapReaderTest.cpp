/*
 * Checks the portable map reader against netpbm and ImageMagick, and against small texts whose
 * pixels are worked out by hand. The parameterised test makes a file with a shell command, decodes
 * it with the reader and with the oracle named in the case, and accepts no difference. The other
 * tests cover header layout, text rasters, error messages, empty maps, truncated files and opening
 * by extension. They need the command-line tools to be installed.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "formats/raster/PortableMapReader.h"
#include "formats/raster/SmallRasterFixtures.h"

namespace kolbrix::test {
namespace {

using formats::TPPMGraphic;

// netpbm's own reading, brought to 8 bits with its own rounding.
TRgbImage DecodedByNetpbm(const std::string& fileName) {
  // The output goes beside the input under a longer name, so the file being tested stays as it
  // was. Since ppmtoppm turns bitmaps and grey maps into colour, three samples per pixel come back
  // whatever the input format.
  const std::string out = fileName + ".oracle.ppm";
  EXPECT_EQ(Run("ppmtoppm < '" + fileName + "' | pamdepth 255 > '" + out + "'"), 0);
  return ReadPnm(out);
}

class PortableMapOracle : public testing::TestWithParam<TOracleCase> {};

TEST_P(PortableMapOracle, DecodesAsTheToolThatMadeIt) {
  const TOracleCase& c = GetParam();
  const std::string file = MadeFromSources(std::string(c.Name) + ".pnm", c.Command);
  // The file is read as bytes and decoded from memory, so its .pnm extension plays no part here;
  // opening by extension has its own test below.
  EXPECT_EQ(FirstDifference(c.Oracle(file), Decode<TPPMGraphic>(ReadFile(file))), "");
}

// A macro rather than a constant, because the plain case appends to it by joining adjacent string
// literals, which works only on literals.
#define BITMAP "ppmtopgm rose.ppm | pamthreshold | pamtopnm"
// The cases cross the text formats P1 to P3 and the raw formats P4 to P6 with several maxima. A
// raw sample takes one byte up to a maximum of 255 and two bytes above, so 15 and 1000 exercise
// scaling in both widths.
INSTANTIATE_TEST_SUITE_P(
    Files, PortableMapOracle,
    testing::Values(
        TOracleCase{"netpbm_P1", BITMAP " | pnmtopnm -plain", DecodedByNetpbm},
        TOracleCase{"netpbm_P2", "ppmtopgm rose.ppm | pnmtopnm -plain", DecodedByNetpbm},
        TOracleCase{"netpbm_P3", "pnmtopnm -plain rose.ppm", DecodedByNetpbm},
        TOracleCase{"netpbm_P4", BITMAP, DecodedByNetpbm},
        TOracleCase{"netpbm_P5", "ppmtopgm rose.ppm", DecodedByNetpbm},
        TOracleCase{"netpbm_P6", "pnmtopnm rose.ppm", DecodedByNetpbm},
        TOracleCase{"netpbm_P5_65535", "ppmtopgm deep.ppm", DecodedByNetpbm},
        TOracleCase{"netpbm_P6_65535", "pamdepth 65535 rose.ppm", DecodedByNetpbm},
        TOracleCase{"netpbm_P6_65535_gradient", "pamdepth 65535 deep.ppm", DecodedByNetpbm},
        TOracleCase{"netpbm_P3_65535", "pnmtopnm -plain deep.ppm", DecodedByNetpbm},
        TOracleCase{"netpbm_P6_1000", "pamdepth 1000 rose.ppm", DecodedByNetpbm},
        TOracleCase{"netpbm_P2_100", "ppmtopgm rose.ppm | pamdepth 100 | pnmtopnm -plain", DecodedByNetpbm},
        TOracleCase{"netpbm_P5_15", "ppmtopgm rose.ppm | pamdepth 15", DecodedByNetpbm},
        TOracleCase{"magick_pbm", "/usr/bin/convert rose: pbm:-", DecodedByImageMagick},
        TOracleCase{"magick_pgm", "/usr/bin/convert rose: pgm:-", DecodedByImageMagick},
        TOracleCase{"magick_ppm", "/usr/bin/convert rose: ppm:-", DecodedByImageMagick},
        TOracleCase{"magick_plain_pbm", "/usr/bin/convert rose: -compress none pbm:-", DecodedByImageMagick},
        TOracleCase{"magick_plain_pgm", "/usr/bin/convert rose: -compress none pgm:-", DecodedByImageMagick},
        TOracleCase{"magick_plain_ppm", "/usr/bin/convert rose: -compress none ppm:-", DecodedByImageMagick}),
    OracleCaseName);
#undef BITMAP

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(PortableMapReader, ReadsHeadersHoweverTheyAreLaidOut) {
  const TRgbImage twoPixels{2, 1, {1, 2, 3, 4, 5, 6}};
  // None of the samples is 0, because a std::string made from a literal ends at the first zero
  // byte. With the maximum at 255 they must come out unchanged.
  const std::string raster = "\x01\x02\x03\x04\x05\x06";
  for (const std::string header :
       {"P6\n2\n1\n255\n", "P6 2 1 255\n", "P6\r\n2 1\r\n255\n", "P6 # made by hand\n2 1 255\n",
        "P6\n# width\n2\n# height\n1 # and the maximum\n255\n"})
    EXPECT_EQ(Decode<TPPMGraphic>(Bytes(header + raster)), twoPixels) << header;
}

TEST(PortableMapReader, ReadsTextRasters) {
  // In a bitmap 1 is black and 0 white, so the row 101 becomes black, white, black.
  const TRgbImage bits{3, 2, {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}};
  EXPECT_EQ(Decode<TPPMGraphic>(Bytes("P1\n3 2\n101\n010\n")), bits);
  EXPECT_EQ(Decode<TPPMGraphic>(Bytes("P1 3 2 1 0 1 # a comment\n 0 1 0")), bits);
  EXPECT_EQ(Decode<TPPMGraphic>(Bytes("P2\r\n2 1\r\n65535\r\n0 65535")), (TRgbImage{2, 1, {0, 0, 0, 255, 255, 255}}));
  // With a maximum of 10 the sample 5 scales to 127.5 and must round up to 128.
  EXPECT_EQ(Decode<TPPMGraphic>(Bytes("P3 1 1 10 10 5 0\n")), (TRgbImage{1, 1, {255, 128, 0}}));
  // Samples above the maximum are shown at full strength.
  EXPECT_EQ(Decode<TPPMGraphic>(Bytes("P2 1 1 15 99999999999")), (TRgbImage{1, 1, {255, 255, 255}}));
}

TEST(PortableMapReader, RefusesBrokenFilesWithClearErrors) {
  // The format digit is parsed as an integer first, so a wrong character gives a conversion
  // message, while 7 parses but is refused as a format. The case with maximum 65536 has six raster
  // bytes, enough for two-byte samples, so only the maximum can be the reason. 40000 by 40000
  // colour pixels need 4.8 billion samples, more than 32 bits can count.
  const struct {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"Q6 1 1 255\n...", "Not a valid ppm file."},
      {"PX 1 1 255\n...", "'X' n'est pas une valeur entière correcte"},
      {"P\n1 1 255\n...", "'' n'est pas une valeur entière correcte"},
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\n...", "Not a valid ppm file."},
      {"P6 1 1 0\n...", "Not a valid ppm file."},
      {"P6 1 1 65536\n......", "Not a valid ppm file."},
      {"P6 1 1 255\n..", "PPM: Stream read error."},
      {"P6 65535 65535 255\n...", "PPM: Stream read error."},
      {"P5 99999999999 1 255\n...", "Not a valid ppm file."},
      {"P3 40000 40000 255 1 2 3", "PPM: Stream read error."},
      {"P1 1 2 1 # the second pixel is missing", "PPM: Stream read error."},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadError<TPPMGraphic>(Bytes(c.Text)), c.Message) << c.Text;
}

TEST(PortableMapReader, ReadsMapsWithoutRowsAsEmpty) {
  // At two bytes per sample a single row would take 12 billion bytes. With a height of 0 there is
  // no row to hold, so the load must succeed instead of failing on the width.
  for (const char* text : {"P6 2000000000 0 65535\n", "P3 2000000000 0 65535\n"}) {
    TPPMGraphic map;
    Load(map, Bytes(text));
    EXPECT_TRUE(map.Empty()) << text;
  }
}

// In a text bitmap every digit is a sample; elsewhere a sample is a run of digits.
size_t FirstDigitOfLastSample(const std::vector<uint8_t>& text) {
  // Steps back over the white space after the last sample. The digit in the file's signature ends
  // the search at the latest.
  size_t at = text.size() - 1;
  while (!isdigit(text[at])) --at;
  // For "P2 1 1 255 128" the walk goes back from the 8 to the 1 and returns index 11. In a P1 file
  // the neighbouring digit may be another pixel, so the walk must not go on.
  if (text[1] != '1')
    while (isdigit(text[at - 1])) --at;
  return at;
}

TEST(PortableMapReader, EveryPrefixFails) {
  for (const char* command :
       {"pnmtopnm small.ppm", "pamdepth 65535 small.ppm | ppmtopgm", "ppmtopgm rose.ppm | pamthreshold | pamtopnm"})
    ExpectEveryPrefixFails<TPPMGraphic>(ReadFile(MadeFromSources("prefix.pnm", command)));
  // A text file loads once the first digit of its last sample is there.
  for (const char* command :
       {"pnmtopnm -plain small.ppm", "ppmtopgm small.ppm | pamthreshold | pamtopnm | pnmtopnm -plain"}) {
    const std::vector<uint8_t> bytes = ReadFile(MadeFromSources("prefix.pnm", command));
    // A last sample of 128 cut to 1 is still a number, so such a prefix loads. The limit therefore
    // keeps the check to prefixes that end before that first digit.
    ExpectEveryPrefixFails<TPPMGraphic>(bytes, FirstDigitOfLastSample(bytes) + 1);
  }
}

TEST(PortableMapReader, OpensAndConvertsThroughEveryExtension) {
  const struct {
    const char* Extension;
    const char* Command;
  } cases[] = {{"ppm", "pnmtopnm rose.ppm"},
               {"pgm", "ppmtopgm rose.ppm"},
               {"pbm", "ppmtopgm rose.ppm | pamthreshold | pamtopnm"}};
  for (const auto& c : cases) {
    const std::string file = MadeFromSources(std::string("picture.") + c.Extension, c.Command);
    // Netpbm decodes the same file that is then opened through the registry, so a single expected
    // picture serves both the opening and the conversion to BMP.
    const TRgbImage expected = DecodedByNetpbm(file);
    std::string className;
    EXPECT_EQ(FirstDifference(expected, OpenThroughRegistry(file, &className)), "") << c.Extension;
    EXPECT_EQ(className, "TPPMGraphic");
    EXPECT_EQ(FirstDifference(expected, ConvertedToBmp(file)), "") << c.Extension;
  }
}

}  // namespace
}  // namespace kolbrix::test
