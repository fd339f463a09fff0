/*
 * Checks the SGI reader against the decodes of other tools and against small files built byte by
 * byte. In the oracle cases a tool writes a file from the shared source pictures, the registry
 * opens it, and netpbm or ImageMagick supplies the expected pixels, with 16-bit samples cut to
 * their high bytes. VerbatimSgi and RunLengthSgi build the files for row order, channel choice,
 * overlong packets and damaged fields, where the expected result is spelled out in the test. The
 * other tests cover alpha, cut files and the file extensions.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "formats/raster/SgiReader.h"
#include "formats/raster/SmallRasterFixtures.h"

namespace kolbrix::test {
namespace {

using formats::TSGIGraphic;

// The high byte of each sample of a 16-bit PPM or PGM.
TRgbImage HighBytesOfPnm(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::string magic;
  int maximum = 0;
  TRgbImage image;
  in >> magic >> image.Width >> image.Height >> maximum;
  // Exactly one whitespace byte separates the maximum from the samples. Skipping whitespace in
  // general could swallow a sample that happens to have such a value.
  in.get();
  const int channels = magic == "P6" ? 3 : 1;
  std::vector<char> raw(static_cast<size_t>(image.Width) * image.Height * channels * 2);
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  // A short read or another maximum fails the test but does not stop it, so the comparison that
  // follows is reported too.
  EXPECT_TRUE(in && maximum == 65535) << fileName;
  // PNM stores 16-bit samples high byte first, so the high bytes are at even offsets. A grey
  // sample is pushed 4 - 1 = 3 times to fill red, green and blue, a colour sample once.
  for (size_t k = 0; k < raw.size(); k += 2)
    for (int copies = 4 - channels; copies > 0; --copies) image.Rgb.push_back(static_cast<uint8_t>(raw[k]));
  return image;
}

// netpbm's own decode; 16-bit files as their samples' high bytes.
TRgbImage DecodedByNetpbm(const std::string& fileName) {
  const std::string pnm = fileName + ".pnm";
  EXPECT_EQ(Run("sgitopnm '" + fileName + "' > '" + pnm + "' 2>/dev/null"), 0);
  std::ifstream header(pnm);
  std::string magic;
  int width, height, maximum;
  header >> magic >> width >> height >> maximum;
  // Any maximum other than 255 goes to HighBytesOfPnm, which fails the test unless it is 65535.
  return maximum == 255 ? ReadPnm(pnm) : HighBytesOfPnm(pnm);
}

TRgbImage DecodedByImageMagick16(const std::string& fileName) {
  const std::string pnm = fileName + ".pnm";
  // The ppm: prefix decides the format in place of the .pnm extension, and the depth of 16 gives
  // the maximum of 65535 that HighBytesOfPnm expects.
  EXPECT_EQ(Run("/usr/bin/convert '" + fileName + "' -depth 16 ppm:'" + pnm + "'"), 0);
  return HighBytesOfPnm(pnm);
}

class SgiOracle : public testing::TestWithParam<TOracleCase> {};

TEST_P(SgiOracle, DecodesAsTheToolThatMadeIt) {
  const TOracleCase& c = GetParam();
  const std::string file = MadeFromSources(std::string(c.Name) + ".sgi", c.Command);
  const TRgbImage actual = OpenThroughRegistry(file);
  EXPECT_EQ(FirstDifference(c.Oracle(file), actual), "");
}

// Each name becomes both a file name and a test name, so it must be unique and, as GoogleTest
// requires, consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, SgiOracle,
    testing::Values(
        TOracleCase{"netpbm_rgb_verbatim", "pnmtosgi -verbatim rose.ppm", DecodedByNetpbm},
        TOracleCase{"netpbm_rgb_rle", "pnmtosgi -rle rose.ppm", DecodedByNetpbm},
        TOracleCase{"netpbm_grey_verbatim", "pnmtosgi -verbatim rose.pgm", DecodedByNetpbm},
        TOracleCase{"netpbm_grey_rle", "pnmtosgi -rle rose.pgm", DecodedByNetpbm},
        TOracleCase{"netpbm_16bit_rgb_verbatim", "pnmtosgi -verbatim deep.ppm", DecodedByNetpbm},
        TOracleCase{"netpbm_16bit_rgb_rle", "pnmtosgi -rle deep.ppm", DecodedByNetpbm},
        TOracleCase{"netpbm_16bit_grey_rle", "pnmtosgi -rle deep.pgm", DecodedByNetpbm},
        TOracleCase{"magick_rgb_rle", "/usr/bin/convert rose: -compress RLE sgi:-", DecodedByImageMagick},
        TOracleCase{"magick_rgb_verbatim", "/usr/bin/convert rose: -compress None sgi:-", DecodedByImageMagick},
        TOracleCase{"magick_grey_rle", "/usr/bin/convert rose.pgm -compress RLE sgi:-", DecodedByImageMagick},
        TOracleCase{"magick_rgba_rle",
                    "/usr/bin/convert rose: -alpha set -channel A -fx i/w +channel -compress RLE sgi:-",
                    DecodedByImageMagick},
        TOracleCase{"magick_16bit_rgb", "/usr/bin/convert deep.ppm -depth 16 sgi:-", DecodedByImageMagick16}),
    OracleCaseName);

TEST(SgiReader, KeepsAlphaAsTheFourthByte) {
  const std::string file =
      MadeFromSources("alpha.sgi", "/usr/bin/convert rose: -alpha set -channel A -fx i/w +channel -compress RLE sgi:-");
  // Raw RGBA has no header, so a pixel's alpha is found from its position alone, at (y * width +
  // x) * 4 + 3.
  test::Run("/usr/bin/convert '" + file + "' -depth 8 rgba:'" + file + ".rgba'");
  const std::vector<uint8_t> rgba = ReadFile(file + ".rgba");
  TSGIGraphic sgi;
  sgi.LoadFromFile(file);
  ASSERT_EQ(sgi.PixelFormat(), formats::pf32bit);
  // The alpha made above is the column divided by the width. It changes along the row, so values
  // taken from a wrong column would show up in the sampled pixels.
  for (int y = 0; y < sgi.Height(); y += 9)
    for (int x = 0; x < sgi.Width(); x += 7)
      ASSERT_EQ(sgi.ScanLine(y)[4 * x + 3], rgba[(static_cast<size_t>(y) * sgi.Width() + x) * 4 + 3]) << x << "," << y;
}

// A hand-made file: channelRows[channel][row], row 0 stored first (the bottom row).
std::vector<uint8_t> VerbatimSgi(int width, int height, const std::vector<std::vector<std::vector<uint8_t>>>& rows) {
  // Byte 2 stays zero, which marks the rows as stored plain. The channels are not interleaved: all
  // rows of one channel come before the first row of the next.
  std::vector<uint8_t> bytes(512);
  PutBE16(bytes, 0, 474);
  bytes[3] = 1;
  PutBE16(bytes, 4, 3);
  PutBE16(bytes, 6, width);
  PutBE16(bytes, 8, height);
  PutBE16(bytes, 10, rows.size());
  for (const auto& channel : rows)
    for (const auto& row : channel) bytes.insert(bytes.end(), row.begin(), row.end());
  return bytes;
}

// A run-length file of one channel whose rows are given packed; the tables point at them in turn.
std::vector<uint8_t> RunLengthSgi(int width, const std::vector<std::vector<uint8_t>>& packedRows) {
  // Two tables follow the 512-byte header, first the start of each row and then the length of each
  // row, with four bytes per entry. Two packed rows therefore begin at 512 + 16 = 528.
  std::vector<uint8_t> bytes(512 + 8 * packedRows.size());
  PutBE16(bytes, 0, 474);
  bytes[2] = 1;
  bytes[3] = 1;
  PutBE16(bytes, 4, 2);
  PutBE16(bytes, 6, width);
  PutBE16(bytes, 8, packedRows.size());
  PutBE16(bytes, 10, 1);
  for (size_t row = 0; row < packedRows.size(); ++row) {
    // The start is the size before the row is appended. Only the low 16 bits of each entry are
    // written, which suffices while the file stays under 65536 bytes.
    PutBE16(bytes, 512 + 4 * row + 2, bytes.size());
    PutBE16(bytes, 512 + 4 * (packedRows.size() + row) + 2, packedRows[row].size());
    bytes.insert(bytes.end(), packedRows[row].begin(), packedRows[row].end());
  }
  return bytes;
}

TEST(SgiReader, ShowsTheFirstStoredRowAtTheBottom) {
  // Red is 10 in the bottom row and 20 in the top row; green and blue are constant.
  const TRgbImage image =
      Decode<TSGIGraphic>(VerbatimSgi(2, 2, {{{10, 10}, {20, 20}}, {{1, 1}, {1, 1}}, {{2, 2}, {2, 2}}}));
  EXPECT_EQ(image, (TRgbImage{2, 2, {20, 1, 2, 20, 1, 2, 10, 1, 2, 10, 1, 2}}));
}

TEST(SgiReader, ShowsTheFirstOfTwoChannelsInGrey) {
  TSGIGraphic sgi;
  // The second channel is 255 throughout, so showing it by mistake would give white, and mixing it
  // in would change 50 and 200.
  Load(sgi, VerbatimSgi(2, 1, {{{50, 200}}, {{255, 255}}}));
  EXPECT_EQ(sgi.PixelFormat(), formats::pf8bit);
  EXPECT_EQ(ToRgb(sgi), (TRgbImage{2, 1, {50, 50, 50, 200, 200, 200}}));
}

// A count byte with its top bit set announces literals, without it a run, and 0 ends the row. In
// the last row 0x81 gives the single literal 5 and the 0 then ends it, so the 6 behind is not
// shown and three pixels stay black. Being stored last, that row is expected at the top.
TEST(SgiReader, ClipsRunsThatOverrunTheirRow) {
  // A run of 9 and 9 literals into rows of 4, then a row that ends early.
  const TRgbImage image =
      Decode<TSGIGraphic>(RunLengthSgi(4, {{9, 7, 0}, {0x89, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, {0x81, 5, 0, 0x81, 6}}));
  EXPECT_EQ(image, (TRgbImage{4, 3, {5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2,
                                     3, 3, 3, 4, 4, 4, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}}));
}

TEST(SgiReader, RefusesBrokenFilesWithClearErrors) {
  const std::string notSgi = "Not a valid sgi, bw or rgb(a) image.";
  const std::string readError = "Erreur de lecture du flux";
  std::vector<uint8_t> wrongMagic = VerbatimSgi(1, 1, {{{0}}});
  wrongMagic[1] = 0xDB;
  // The declared 65535 x 65535 must be refused for want of file data. A reader that allocated
  // first would meet LoadError's low pixel limit and give a different message.
  std::vector<uint8_t> huge = VerbatimSgi(1, 1, {{{0}}, {{0}}, {{0}}});
  PutBE16(huge, 6, 65535);
  PutBE16(huge, 8, 65535);
  std::vector<uint8_t> rowBeyondEnd = RunLengthSgi(2, {{0x82, 1, 2, 0}});
  // This is the low half of the first entry in the table of row starts.
  PutBE16(rowBeyondEnd, 512 + 2, 60000);
  // A count reaches at most 127, so 300 pixels need three packets, more than these three bytes can
  // hold.
  std::vector<uint8_t> rowTooShortForWidth = RunLengthSgi(300, {{0x7F, 1, 0}});
  std::vector<uint8_t> tablesBeyondEnd = RunLengthSgi(2, {{0x82, 1, 2, 0}});
  // With 65535 rows the two tables alone would take 524280 bytes.
  PutBE16(tablesBeyondEnd, 8, 65535);
  // The row really holds three bytes, so the refusal comes from the channel size set in byte 3 and
  // not from missing data.
  std::vector<uint8_t> threeBytesPerChannel = VerbatimSgi(1, 1, {{{0, 0, 0}}});
  threeBytesPerChannel[3] = 3;

  EXPECT_EQ(LoadError<TSGIGraphic>(wrongMagic), notSgi);
  EXPECT_EQ(LoadError<TSGIGraphic>(threeBytesPerChannel), notSgi);
  EXPECT_EQ(LoadError<TSGIGraphic>(huge), readError);
  EXPECT_EQ(LoadError<TSGIGraphic>(rowBeyondEnd), readError);
  EXPECT_EQ(LoadError<TSGIGraphic>(tablesBeyondEnd), readError);
  EXPECT_EQ(LoadError<TSGIGraphic>(rowTooShortForWidth), notSgi);
}

TEST(SgiReader, EveryPrefixFails) {
  // All three commands write the same file name, which works because each file is read into memory
  // before the next one is made.
  for (const char* command : {"pnmtosgi -rle small.ppm", "pnmtosgi -verbatim small.pgm", "pnmtosgi -rle small16.pgm"})
    ExpectEveryPrefixFails<TSGIGraphic>(ReadFile(MadeFromSources("prefix.sgi", command)));
}

TEST(SgiReader, OpensAndConvertsThroughEveryExtension) {
  const std::string made = MadeFromSources("any.sgi", "pnmtosgi -rle rose.ppm");
  const TRgbImage expected = DecodedByNetpbm(made);
  // The copies are identical, so one expected picture serves them all. Even the colour file named
  // bw must open in colour, since the channels are told by the header and not by the extension.
  for (const std::string extension : {"sgi", "rgb", "rgba", "bw"}) {
    const std::string file = SourcePictures() + "/copy." + extension;
    test::Run("cp '" + made + "' '" + file + "'");
    std::string className;
    EXPECT_EQ(FirstDifference(expected, OpenThroughRegistry(file, &className)), "") << extension;
    EXPECT_EQ(className, "TSGIGraphic");
    EXPECT_EQ(FirstDifference(expected, ConvertedToBmp(file)), "") << extension;
  }
}

}  // namespace
}  // namespace kolbrix::test
