/*
 * Compares pictures decoded by TPCXGraphic with what ImageMagick, PIL and netpbm make of the same
 * file, then tries special cases on files whose bytes are patched by hand. Source draws the test
 * pictures once in the temporary directory; the tools run in that directory and name them without
 * a path, so Source has to be called before such a command. NetpbmFile and SmallTrueColourFile
 * return byte vectors that a test alters and passes to LoadBytes, which decodes from memory. The
 * last test goes through the converter program instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"
#include "formats/pcx/PcxReader.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using test::TRgbImage;

// Pictures made once: an odd-width colour plasma and its 200-colour, 16-colour and 1-bit forms.
std::string Source(const std::string& name) {
  // The static is set by the first call, whatever name it asks for, and that call makes the whole
  // set of pictures. Later calls just build a path. The check below is repeated on each call, so a
  // failed setup shows up in every test that needs a picture.
  static const bool made = [] {
    const std::string dir = test::TempDir();
    return test::Run("cd " + dir +
                     " && /usr/bin/convert -size 37x11 -seed 5 plasma:fractal s.ppm"
                     " && pnmquant 200 s.ppm > q200.ppm 2>/dev/null && pnmquant 16 s.ppm > q16.ppm 2>/dev/null"
                     " && ppmtopgm s.ppm | pgmtopbm > m.pbm 2>/dev/null"
                     " && /usr/bin/convert -size 10x3 pattern:gray25 -monochrome m10.pbm") == 0;
  }();
  EXPECT_TRUE(made);
  return test::TempPath(name);
}

// Errors of the load pass to the caller, which lets tests wrap this in ErrorOf. The stream ends
// with this function, while the returned graphic is still asked for its pixels afterwards.
std::unique_ptr<TPCXGraphic> LoadBytes(const std::vector<uint8_t>& bytes,
                                       const TReadContext& context = DefaultReadContext()) {
  auto pcx = std::make_unique<TPCXGraphic>();
  TMemoryStream stream(bytes);
  pcx->LoadFromStream(stream, context);
  return pcx;
}

// BitsPerPixel and Planes are what the tool must have put into header bytes 3 and 65; Format is
// what the reader must make of that pair, for example 1 bit in 4 planes becomes pf4bit.
struct TOracleCase {
  const char* Name;
  std::string Command;  // writes the PCX file to standard output
  uint8_t BitsPerPixel;
  uint8_t Planes;
  TPixelFormat Format;
  // The decoders to agree with: I ImageMagick, P PIL, N netpbm. ImageMagick shows 1-bit files with
  // their colours swapped; netpbm takes a header palette of zeros as a sign to use colours of its
  // own.
  std::string Oracles = "IPN";
};

// The output name is the same for each call, so the picture is read back before another case can
// overwrite it.
TRgbImage DecodeWithNetpbm(const std::string& file) {
  const std::string out = test::TempPath("pcxtoppm.ppm");
  EXPECT_EQ(test::Run("pcxtoppm " + file + " 2>/dev/null | ppmtoppm > " + out), 0);
  return test::ReadPnm(out);
}

class PcxOracleTest : public testing::TestWithParam<TOracleCase> {};

TEST_P(PcxOracleTest, DecodesLikeImageMagickAndPil) {
  const TOracleCase& c = GetParam();
  const std::string file = test::TempPath(std::string(c.Name) + ".pcx");
  // Called for its side effect: the command of the case opens s.ppm, q16.ppm and the others by
  // bare name after the cd.
  Source("s.ppm");
  ASSERT_EQ(test::Run("cd " + test::TempDir() + " && " + c.Command + " > " + file + " 2>/dev/null"), 0);
  const std::vector<uint8_t> bytes = test::ReadFile(file);
  // A PCX header takes 128 bytes. This check has to precede the two that index into it, and those
  // make sure the tool chose the layout the case is named for; otherwise another decoding path
  // would be tested unnoticed.
  ASSERT_GT(bytes.size(), 128u);
  ASSERT_EQ(bytes[3], c.BitsPerPixel);
  ASSERT_EQ(bytes[65], c.Planes);

  TPCXGraphic pcx;
  pcx.LoadFromFile(file);
  EXPECT_EQ(pcx.PixelFormat(), c.Format);
  const TRgbImage actual = test::ToRgb(pcx);
  // A letter missing from Oracles skips that decoder: "PN" compares with PIL and netpbm and leaves
  // ImageMagick out.
  auto uses = [&](char oracle) { return c.Oracles.find(oracle) != std::string::npos; };
  if (uses('I')) {
    EXPECT_EQ(test::FirstDifference(test::DecodeWithImageMagick(file), actual), "");
  }
  if (uses('P')) {
    EXPECT_EQ(test::FirstDifference(test::DecodeWithPil(file), actual), "");
  }
  if (uses('N')) {
    EXPECT_EQ(test::FirstDifference(DecodeWithNetpbm(file), actual), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, PcxOracleTest,
    testing::Values(TOracleCase{"netpbm_1bit", "ppmtopcx m.pbm", 1, 1, pf1bit, "PN"},
                    TOracleCase{"netpbm_1bit_width10", "ppmtopcx m10.pbm", 1, 1, pf1bit, "PN"},
                    TOracleCase{"netpbm_16_colours_4_planes", "ppmtopcx q16.ppm", 1, 4, pf4bit},
                    TOracleCase{"netpbm_256_colours", "ppmtopcx q200.ppm", 8, 1, pf8bit},
                    TOracleCase{"netpbm_8bit_of_16_colours", "ppmtopcx -8bit q16.ppm", 8, 1, pf8bit},
                    TOracleCase{"netpbm_24bit", "ppmtopcx -24bit s.ppm", 8, 3, pf24bit},
                    TOracleCase{"imagemagick_24bit", "/usr/bin/convert s.ppm pcx:-", 8, 3, pf24bit},
                    TOracleCase{"imagemagick_palette", "/usr/bin/convert s.ppm -type Palette pcx:-", 8, 1, pf8bit},
                    TOracleCase{"pil_1bit",
                                "/usr/bin/python3 -c 'from PIL import Image; import sys; "
                                "Image.open(\"s.ppm\").convert(\"1\").save(sys.stdout.buffer, \"PCX\")'",
                                1, 1, pf1bit, "P"},
                    TOracleCase{"pil_grey",
                                "/usr/bin/python3 -c 'from PIL import Image; import sys; "
                                "Image.open(\"s.ppm\").convert(\"L\").save(sys.stdout.buffer, \"PCX\")'",
                                8, 1, pf8bit},
                    TOracleCase{"pil_rgb",
                                "/usr/bin/python3 -c 'from PIL import Image; import sys; "
                                "Image.open(\"s.ppm\").save(sys.stdout.buffer, \"PCX\")'",
                                8, 3, pf24bit}),
    [](const testing::TestParamInfo<TOracleCase>& info) { return std::string(info.param.Name); });

// ppmtopcx run on the pictures made by Source.
std::vector<uint8_t> NetpbmFile(const std::string& arguments) {
  Source("s.ppm");
  const std::string file = test::TempPath("netpbm.pcx");
  EXPECT_EQ(test::Run("cd " + test::TempDir() + " && ppmtopcx " + arguments + " > " + file + " 2>/dev/null"), 0);
  return test::ReadFile(file);
}

// The same pixel data are loaded twice, with the version byte as the sole difference. Version 5
// takes its colours from the header, version 3 from the system palette, so the indices of the
// first load predict the colours of the second.
TEST(PcxReader, VersionThreeSixteenColourFileUsesTheSystemColours) {
  std::vector<uint8_t> bytes = NetpbmFile("q16.ppm");
  const auto withHeaderPalette = LoadBytes(bytes);
  bytes[1] = 3;
  const auto versionThree = LoadBytes(bytes);
  ASSERT_EQ(versionThree->PixelFormat(), pf4bit);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) {
      // Two pixels share a byte, the left one in the high half: x = 5 lies in byte 2 and, being
      // odd, in its low four bits.
      const int index = (withHeaderPalette->ScanLine(y)[x / 2] >> (x % 2 ? 0 : 4)) & 15;
      ASSERT_EQ(versionThree->GetPixelColor(x, y), PaletteColor(SystemPalette16()[index])) << x << "," << y;
    }
}

TEST(PcxReader, TwoHundredFiftySixColoursWithoutPaletteMarker) {
  std::vector<uint8_t> bytes = NetpbmFile("q200.ppm");
  // The palette at the end of the file is a marker byte of 12 and 256 colours of 3 bytes, 769
  // bytes together. Overwriting the marker makes the reader treat the palette as absent.
  ASSERT_EQ(bytes[bytes.size() - 769], 12);
  bytes[bytes.size() - 769] = 0;
  int beeps = 0;
  const TReadContext beeping{.PcxBeep = [&] { ++beeps; }};
  const auto black = LoadBytes(bytes, beeping);
  EXPECT_EQ(beeps, 1);
  // Without a palette the picture still loads, with every pixel black, and the callback has
  // reported it once.
  EXPECT_EQ(test::ToRgb(*black).Rgb, std::vector<uint8_t>(37 * 11 * 3, 0));

  bytes[68] = 2;  // grey palette type: index i is grey i
  const auto grey = LoadBytes(bytes, beeping);
  // The count stays at 1: a grey palette type needs no palette in the file, so its absence is not
  // reported.
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(grey->GetPixelColor(3, 2), RGB(grey->ScanLine(2)[3], grey->ScanLine(2)[3], grey->ScanLine(2)[3]));
}

TEST(PcxReader, SixteenGreyLevelsAreStepsOfSixteen) {
  std::vector<uint8_t> bytes = NetpbmFile("q16.ppm");
  bytes[68] = 2;
  const auto pcx = LoadBytes(bytes);
  // The first pixel is the high half of the first byte. Its grey is the index times 16, so the
  // brightest level, 15, gives 240 and not 255.
  const int index = pcx->ScanLine(0)[0] >> 4;
  EXPECT_EQ(pcx->GetPixelColor(0, 0), RGB(index * 16, index * 16, index * 16));
}

// A 2 × 2 24-bit file: header, then encoded planes.
std::vector<uint8_t> SmallTrueColourFile(const std::vector<uint8_t>& data, uint8_t encoding = 1) {
  // The zeroed header puts the left and top edges at 0. The right and bottom edges in bytes 8 and
  // 10 are inclusive, so 1 means a size of 2. With 3 planes of 2 bytes per row, the picture takes
  // 2 * 3 * 2 = 12 bytes.
  std::vector<uint8_t> bytes(128);
  bytes.reserve(128 + data.size());
  bytes[0] = 10;
  bytes[1] = 5;
  bytes[2] = encoding;
  bytes[3] = 8;
  bytes[8] = 1;
  bytes[10] = 1;
  bytes[65] = 3;
  bytes[66] = 2;
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// A byte with its two top bits set is a count in the low six bits: 0xFF repeats the next byte 63
// times, 0xC2 twice. Rows are stored plane by plane, so the uncompressed row 1 2 3 4 5 6 holds
// reds 1 2, greens 3 4 and blues 5 6, giving the pixels (1, 3, 5) and (2, 4, 6).
TEST(PcxReader, RunsAreCutAtTheEndOfTheImageAndMissingDataIsBlack) {
  // One run of 63 bytes of 7 fills all 12 bytes of the picture.
  EXPECT_EQ(test::ToRgb(*LoadBytes(SmallTrueColourFile({0xFF, 7}))).Rgb, std::vector<uint8_t>(12, 7));
  // Only the red plane of the first row: the rest is black.
  EXPECT_EQ(test::ToRgb(*LoadBytes(SmallTrueColourFile({0xC2, 9}))).Rgb,
            (std::vector<uint8_t>{9, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Uncompressed rows.
  EXPECT_EQ(test::ToRgb(*LoadBytes(SmallTrueColourFile({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0))).Rgb,
            (std::vector<uint8_t>{1, 3, 5, 2, 4, 6, 7, 9, 11, 8, 10, 12}));
}

TEST(PcxReader, RefusesWhatItCannotRead) {
  // The bytes are taken by value, so good stays intact for the next case and calls can be nested
  // to patch two places.
  auto patched = [](std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> values) {
    std::copy(values.begin(), values.end(), bytes.begin() + at);
    return bytes;
  };
  const std::vector<uint8_t> good = SmallTrueColourFile({0xFF, 7});
  // The edges are checked against each other and against the line length: a left edge of 5 lies
  // beyond the right edge of 1, and a right edge of 9 needs 10 bytes where the line has 2. The
  // huge case declares 65535 x 65535 in three planes, about 12.9 GB, while its one run yields 63
  // bytes.
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::string Message;
  } cases[] = {
      {"wrong manufacturer", patched(good, 0, {11}), "Not a PCX or SCR file."},
      {"two planes", patched(good, 65, {2}), "PCX: wrong pixel format"},
      {"four bits in one plane", patched(good, 3, {4}), "PCX: wrong pixel format"},
      {"right edge before the left", patched(good, 4, {5}), "PCX: invalid image size"},
      {"lines shorter than the width", patched(good, 8, {9}), "PCX: invalid line length"},
      {"huge picture from two bytes", patched(patched(good, 8, {0xFE, 0xFF, 0xFE, 0xFF}), 66, {0xFF, 0xFF}),
       "PCX: image larger than its data"},
      {"header cut short", {10, 5, 1, 8}, "Erreur de lecture du flux"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::ErrorOf([&] { LoadBytes(c.Bytes); }), c.Message) << c.Name;
  }
}

TEST(PcxReader, EveryPrefixOfAFileFailsCleanlyOrGivesAPartialImage) {
  for (const char* arguments : {"m.pbm", "q16.ppm", "q200.ppm", "-24bit s.ppm"}) {
    const std::vector<uint8_t> bytes = NetpbmFile(arguments);
    for (size_t length = 0; length < bytes.size(); ++length) {
      // Either outcome is accepted, a picture or an error derived from Exception. Anything else
      // that is thrown leaves the test and fails it.
      try {
        LoadBytes({bytes.begin(), bytes.begin() + length});
      } catch (const Exception&) {
      }
    }
  }
}

TEST(PcxReader, ConverterOpensEveryPcxExtensionWithThisReader) {
  const std::vector<uint8_t> bytes = NetpbmFile("q16.ppm");
  for (const char* extension : {"pcx", "pcc", "scr", "PCX"}) {
    const std::string file = test::TempPath(std::string("picture.") + extension);
    test::WriteFile(file, bytes);
    // The program runs as a separate process, so this also covers the lookup by extension,
    // including one in capitals.
    EXPECT_EQ(test::Output(std::string(KOLBRIX_CONVERT) + " --info " + file), file + ": PCX 37x11, 4 bits per pixel\n");
  }
}

}  // namespace
}  // namespace kolbrix::formats
