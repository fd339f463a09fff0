/*
 * Tests Targa reading and writing from both ends: files made by ImageMagick, PIL and netpbm must
 * decode as ImageMagick and PIL decode them, and files saved here are handed back to those two.
 * Smaller cases assemble bytes with Header and Concat, load them with LoadBytes and compare exact
 * pixels, or save with SaveBytes and compare exact packets. SourcePicture is written once to a
 * temporary file shared by the tool cases and the writer's round trip. The last tests cover the
 * question asked before a 1 or 4 bit picture is converted, directly and through kolbrix-convert.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"
#include "formats/targa/TargaCodec.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using test::TRgbImage;

// A picture with long runs, short runs and noise, wider than one packet can cover.
TRgbImage SourcePicture() {
  TRgbImage image{150, 9, {}};
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      // Blocks of 20 pixels alternate between one flat colour and noise, and the pattern shifts by
      // a block from row to row. The last block is only 10 wide, so some runs end at the row's
      // edge.
      const bool run = (x / 20 + y) % 2 == 0;
      const uint8_t noise = static_cast<uint8_t>((x * 37 + y * 91) % 256);
      image.Rgb.push_back(run ? 200 : noise);
      image.Rgb.push_back(run ? static_cast<uint8_t>(y * 20) : static_cast<uint8_t>(255 - noise));
      image.Rgb.push_back(run ? 30 : static_cast<uint8_t>(x));
    }
  return image;
}

const std::string& SourceFile() {
  // The file is written on the first call and its path reused after that, so the tests can run in
  // any order or alone.
  static const std::string path = [] {
    const std::string p = test::TempPath("targa-source.ppm");
    test::WritePpm(p, SourcePicture());
    return p;
  }();
  return path;
}

// Errors of the load pass through to the caller, which the tests of refused files rely on.
std::unique_ptr<TTargaGraphic> LoadBytes(const std::vector<uint8_t>& bytes) {
  auto targa = std::make_unique<TTargaGraphic>();
  TMemoryStream stream(bytes);
  targa->LoadFromStream(stream);
  return targa;
}

// The result is empty when the context's question is answered with no, because nothing is written
// to the stream then.
std::vector<uint8_t> SaveBytes(const TTargaGraphic& targa, const TWriteContext& context = DefaultWriteContext()) {
  TMemoryStream stream;
  targa.SaveToStream(stream, context);
  return stream.Bytes();
}

// The 18 header bytes, with 16-bit values low byte first. A descriptor of 32 puts the top row
// first in the file, 0 the bottom row. The ID length in byte 0 and the first map index in byte 3
// are left zero, and tests that need them patch those bytes afterwards.
std::vector<uint8_t> Header(uint8_t type, int width, int height, uint8_t depth, uint8_t descriptor, uint8_t mapType = 0,
                            uint16_t mapLength = 0, uint8_t mapEntrySize = 0) {
  return {0,
          mapType,
          type,
          0,
          0,
          static_cast<uint8_t>(mapLength),
          static_cast<uint8_t>(mapLength >> 8),
          mapEntrySize,
          0,
          0,
          0,
          0,
          static_cast<uint8_t>(width),
          static_cast<uint8_t>(width >> 8),
          static_cast<uint8_t>(height),
          static_cast<uint8_t>(height >> 8),
          depth,
          descriptor};
}

// The first argument is a copy, so calls can be nested to join several parts without changing any
// of them.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ImageMagick keeps a Targa file's rows in file order and notes the orientation: ask it to apply
// it, and to leave out the image ID, which it would write as a comment.
test::TRgbImage DecodeWithImageMagick(const std::string& file) {
  return test::DecodeWithImageMagick(file, "-auto-orient +set comment");
}

// Type and Depth are the values expected in header bytes 2 and 16. They guard against a tool
// quietly writing another variant, which would leave the intended one untested.
struct TOracleCase {
  const char* Name;
  std::string Command;  // %s is the source PPM, %o the Targa file
  uint8_t Type;
  uint8_t Depth;
};

std::string Expand(std::string command, const std::string& source, const std::string& target) {
  // The search starts again from the beginning after each replacement, so a path containing its
  // own placeholder would keep this loop going forever.
  for (auto [key, value] : {std::pair<std::string, std::string>{"%s", source}, {"%o", target}})
    for (size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, 2, value);
  return command;
}

// The script takes the source, the target, the PIL mode and a dictionary of save options. Each
// case using it appends the last two, with the dictionary's quotes escaped for the shell.
const char* const kPil =
    "/usr/bin/python3 -c 'import sys; from PIL import Image; "
    "Image.open(sys.argv[1]).convert(sys.argv[3]).save(sys.argv[2], **eval(sys.argv[4]))' %s %o ";

class TargaOracleTest : public testing::TestWithParam<TOracleCase> {};

TEST_P(TargaOracleTest, DecodesLikeTheToolsThatMadeTheFile) {
  const TOracleCase& c = GetParam();
  const std::string file = test::TempPath(std::string(c.Name) + ".tga");
  ASSERT_EQ(test::Run(Expand(c.Command, SourceFile(), file)), 0) << c.Command;
  const std::vector<uint8_t> bytes = test::ReadFile(file);
  // The size is asserted first because the header bytes are indexed directly below.
  ASSERT_GT(bytes.size(), 18u);
  ASSERT_EQ(bytes[2], c.Type);
  ASSERT_EQ(bytes[16], c.Depth);

  TTargaGraphic targa;
  targa.LoadFromFile(file);
  const TRgbImage actual = test::ToRgb(targa);
  // Two independent decoders have to agree with the reader, so a quirk of one tool cannot pass as
  // the right answer.
  EXPECT_EQ(test::FirstDifference(DecodeWithImageMagick(file), actual), "");
  EXPECT_EQ(test::FirstDifference(test::DecodeWithPil(file), actual), "");
}

// Types 1, 2 and 3 are colour-mapped, true colour and grey, and adding 8 gives the run-length form
// of each, so 2 becomes 10. The top-down cases store the same rows in the opposite order.
INSTANTIATE_TEST_SUITE_P(
    Tools, TargaOracleTest,
    testing::Values(TOracleCase{"im_true_plain", "/usr/bin/convert %s -compress None %o", 2, 24},
                    TOracleCase{"im_true_rle", "/usr/bin/convert %s -compress RLE %o", 10, 24},
                    TOracleCase{"im_mapped_plain", "/usr/bin/convert %s -type Palette -compress None %o", 1, 8},
                    TOracleCase{"im_mapped_rle", "/usr/bin/convert %s -type Palette -compress RLE %o", 9, 8},
                    TOracleCase{"im_grey_plain", "/usr/bin/convert %s -type Grayscale -compress None %o", 3, 8},
                    TOracleCase{"im_grey_rle", "/usr/bin/convert %s -type Grayscale -compress RLE %o", 11, 8},
                    TOracleCase{"im_alpha_rle", "/usr/bin/convert %s -alpha set -compress RLE %o", 10, 32},
                    TOracleCase{"im_true_topdown_rle", "/usr/bin/convert %s -orient TopLeft -compress RLE %o", 10, 24},
                    TOracleCase{"pil_true_topdown", std::string(kPil) + "RGB \"{\\\"orientation\\\": 1}\"", 2, 24},
                    TOracleCase{"pil_mapped_topdown_rle",
                                std::string(kPil) + "P \"{\\\"rle\\\": True, \\\"orientation\\\": 1}\"", 9, 8},
                    TOracleCase{"pil_alpha_topdown_rle",
                                std::string(kPil) + "RGBA \"{\\\"rle\\\": True, \\\"orientation\\\": 1}\"", 10, 32},
                    TOracleCase{"pil_grey_rle", std::string(kPil) + "L \"{\\\"rle\\\": True}\"", 11, 8},
                    TOracleCase{"netpbm_true_rle", "pamtotga -rgb %s > %o 2>/dev/null", 10, 24},
                    TOracleCase{"netpbm_mapped_plain",
                                "pnmquant 200 %s 2>/dev/null | pamtotga -cmap -norle > %o 2>/dev/null", 1, 8}),
    [](const testing::TestParamInfo<TOracleCase>& info) { return std::string(info.param.Name); });

// Three pixels of 5-5-5 colour in two rows: a raw packet, then a run crossing nothing.
std::vector<uint8_t> FifteenBitPixels(bool runLength) {
  // The words are stored low byte first: red is 0x7C00, green 0x03E0, and mixed 0x294A has 10 in
  // each of its three channels.
  const std::vector<uint8_t> red = {0x00, 0x7C}, green = {0xE0, 0x03}, mixed = {0x4A, 0x29};
  if (!runLength) return Concat(Concat(Concat(Concat(Concat(red, green), mixed), mixed), mixed), red);
  // Control 2 announces three raw pixels, 129 is 128 + 1 for a run of two, and 0 is a single raw
  // pixel. No packet crosses from the first row of three into the second.
  return Concat(Concat(Concat(Concat(Concat(Concat({2}, red), green), mixed), {129}), mixed), Concat({0}, red));
}

TEST(TargaReader, FifteenAndSixteenBitFilesReadTwoBytesPerPixelLikeTheOracles) {
  for (const uint8_t depth : {15, 16})
    for (const bool runLength : {false, true}) {
      SCOPED_TRACE(testing::Message() << int(depth) << (runLength ? " run-length" : " plain"));
      const std::string file = test::TempPath("two-byte.tga");
      test::WriteFile(file, Concat(Header(runLength ? 10 : 2, 3, 2, depth, 0), FifteenBitPixels(runLength)));
      TTargaGraphic targa;
      targa.LoadFromFile(file);
      // Both depths are expected as a 15-bit bitmap, so the extra bit of a 16-bit file does not
      // count as colour.
      EXPECT_EQ(targa.PixelFormat(), pf15bit);
      const TRgbImage actual = test::ToRgb(targa);
      // 5-bit channels widen to 8 bits by slightly different rules in each tool.
      EXPECT_LE(test::MaxChannelDifference(DecodeWithImageMagick(file), actual), 8);
      if (depth == 16) {
        EXPECT_LE(test::MaxChannelDifference(test::DecodeWithPil(file), actual), 8);
      }
    }
}

TEST(TargaReader, BottomUpAndTopDownFilesGiveTheSameBitmap) {
  const std::vector<uint8_t> top = {1, 2, 3, 4, 5, 6}, bottom = {7, 8, 9, 10, 11, 12};
  const auto bottomUp = LoadBytes(Concat(Concat(Header(2, 2, 2, 24, 0), bottom), top));
  const auto topDown = LoadBytes(Concat(Concat(Header(2, 2, 2, 24, 32), top), bottom));
  EXPECT_EQ(test::ToRgb(*bottomUp), test::ToRgb(*topDown));
  // Equality alone would also hold if both files came out upside down. This pins the row that
  // begins with 1 to the top.
  EXPECT_EQ(topDown->ScanLine(0)[0], 1);
}

TEST(TargaReader, GreyFileWithAColourMapUsesTheGreyRampAndSkipsTheMap) {
  // A two-entry colour map of red and blue that a grey file must not use.
  const std::vector<uint8_t> map = {0, 0, 255, 255, 0, 0};
  // Read through the map, index 0 would be red and index 1 blue. Read as pixels, the map's six
  // bytes would push out the real data.
  const auto targa = LoadBytes(Concat(Concat(Header(3, 3, 1, 8, 32, 1, 2, 24), map), {0, 1, 200}));
  EXPECT_EQ(test::ToRgb(*targa), (TRgbImage{3, 1, {0, 0, 0, 1, 1, 1, 200, 200, 200}}));
}

TEST(TargaReader, ColourMapStartingPastZeroPlacesItsEntriesAtTheirIndices) {
  // The map holds two entries only, so without the offset of 5 the pixels 5 and 6 would point past
  // its end. Entries are stored blue first, which makes 0, 0, 255 red.
  std::vector<uint8_t> header = Header(1, 2, 1, 8, 32, 1, 2, 24);
  header[3] = 5;  // first entry is colour 5
  const std::vector<uint8_t> map = {0, 0, 255, 0, 255, 0};
  const auto targa = LoadBytes(Concat(Concat(header, map), {5, 6}));
  EXPECT_EQ(test::ToRgb(*targa), (TRgbImage{2, 1, {255, 0, 0, 0, 255, 0}}));
}

// Control 130 is 128 + 2, a run of three. If the third 9 were carried over, the second row would
// begin 9, 4 in place of 4, 5.
TEST(TargaReader, RunCrossingTheRowEndIsCutAndTheNextRowStartsWithTheNextPacket) {
  // Row 0: a run of three grey 9 in a row of two; row 1: a raw packet of 4, 5.
  const auto targa = LoadBytes(Concat(Header(11, 2, 2, 8, 32), {130, 9, 1, 4, 5}));
  EXPECT_EQ(test::ToRgb(*targa), (TRgbImage{2, 2, {9, 9, 9, 9, 9, 9, 4, 4, 4, 5, 5, 5}}));
}

TEST(TargaReader, TruncatedRunLengthFileShowsBlackWhereDataIsMissing) {
  // Control 128 is a run of one pixel, and control 1 promises two raw pixels of which only the
  // first is there. Both pixels are stored blue first, so 10, 20, 30 is expected as 30, 20, 10.
  const auto targa = LoadBytes(Concat(Header(10, 3, 3, 24, 32), {128, 10, 20, 30, 1, 1, 2, 3}));
  const TRgbImage rgb = test::ToRgb(*targa);
  EXPECT_EQ(rgb.Width, 3);
  EXPECT_EQ(std::vector<uint8_t>(rgb.Rgb.begin(), rgb.Rgb.begin() + 6), (std::vector<uint8_t>{30, 20, 10, 3, 2, 1}));
  // Of the 27 bytes of a 3 x 3 picture the first 6 were checked above, and the other 21 must be
  // zero.
  EXPECT_EQ(std::vector<uint8_t>(rgb.Rgb.begin() + 6, rgb.Rgb.end()), std::vector<uint8_t>(21, 0));
}

TEST(TargaReader, RefusesWhatItCannotRead) {
  // Unlike the short run-length file above, a plain file must be complete: 4 x 4 pixels of three
  // bytes need 48 bytes and the first case has 40. The colour map case declares 65535 entries, or
  // 196605 bytes, over three. Only the cut header gives the stream's own read error, since the
  // other cases have all 18 bytes.
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::string Message;
  } cases[] = {
      {"plain rows cut short", Concat(Header(2, 4, 4, 24, 0), std::vector<uint8_t>(40, 7)), "Targa: invalid image"},
      {"huge run-length picture from a few bytes", Concat(Header(10, 65535, 65535, 24, 0), {255, 1, 2, 3}),
       "Targa: invalid image"},
      {"colour map longer than the file", Concat(Header(1, 2, 2, 8, 0, 1, 65535, 24), {1, 2, 3}),
       "Targa: invalid image"},
      {"no image data", Header(0, 2, 2, 8, 0), "Targa: unsupported image type"},
      {"compressed colour-mapped with Huffman coding", Header(32, 2, 2, 8, 0), "Targa: unsupported image type"},
      {"grey with alpha", Concat(Header(3, 1, 1, 16, 0), {1, 2}), "Targa: unsupported pixel depth"},
      {"header cut short", {0, 0, 2, 0}, "Erreur de lecture du flux"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::ErrorOf([&] { LoadBytes(c.Bytes); }), c.Message) << c.Name;
  }
}

TEST(TargaReader, EveryPrefixOfAFileFailsCleanlyOrGivesAPartialImage) {
  for (const char* options : {"-compress RLE", "-type Palette -compress RLE", "-compress None"}) {
    const std::string file = test::TempPath("prefix.tga");
    ASSERT_EQ(test::Run("/usr/bin/convert -size 20x6 plasma:fractal -seed 3 " + std::string(options) + " " + file), 0);
    const std::vector<uint8_t> bytes = test::ReadFile(file);
    // Both outcomes are accepted, so nothing is compared. The test fails on an exception of
    // another type or a crash at any length.
    for (size_t length = 0; length < bytes.size(); ++length) {
      try {
        LoadBytes({bytes.begin(), bytes.begin() + length});
      } catch (const Exception&) {
      }
    }
  }
}

TEST(TargaWriter, TrueColourFileStartsWithTheStatedHeader) {
  TTargaGraphic targa;
  targa.SetSize(300, 1);
  const std::vector<uint8_t> bytes = SaveBytes(targa);
  const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 18);
  // Width 300 is stored as 44, 1, since 256 + 44 = 300, and the final 32 says that the top row
  // comes first. Bytes 5 to 7 state 256 map entries of 24 bits although the map type is 0. No map
  // follows, so the pixels start at byte 18.
  EXPECT_EQ(header, (std::vector<uint8_t>{0, 0, 10, 0, 0, 0, 1, 24, 0, 0, 0, 0, 44, 1, 1, 0, 24, 32}));
  // 300 black pixels: runs of 128, 128 and 44.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.end()),
            (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 128 + 43, 0, 0, 0}));
}

TEST(TargaWriter, APictureWiderThanTheFormatHoldsIsRefusedForThatReason) {
  TTargaGraphic targa;
  // The width field has 16 bits, so 65536 would be stored as 0. The picture is a single row, which
  // keeps it small and leaves the width as the only reason to refuse.
  targa.Assign(TBitmap(65536, 1, pf24bit));
  EXPECT_EQ(test::ErrorOf([&] { SaveBytes(targa); }),
            "Targa: 65536 x 1 pixels do not fit in a Targa file, which holds at most 65535 x 65535");
}

TEST(TargaWriter, PacketsFollowTheRunRules) {
  // A run's control byte is 127 plus its length, so 128 pixels give 255 and 2 give 129; a raw
  // packet's is its length less one. Three different pixels are expected as two raw packets, with
  // the last pixel in a packet of its own.
  const struct {
    const char* Name;
    std::vector<uint8_t> Grey;
    std::vector<uint8_t> Packets;
  } cases[] = {
      {"130 equal pixels: runs of 128 and 2", std::vector<uint8_t>(130, 7), {255, 7, 129, 7}},
      {"three different pixels: raw packets of 2 and 1", {1, 2, 3}, {1, 1, 2, 0, 3}},
      {"raw pixel, then a run", {1, 2, 2}, {0, 1, 129, 2}},
      {"one pixel", {9}, {0, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTargaGraphic targa;
    targa.SetPixelFormat(pf8bit);
    targa.SetPalette(GreyPalette(256));
    targa.SetSize(static_cast<int>(c.Grey.size()), 1);
    // One byte per pixel is copied, so the format and the size must be set before the scan line is
    // filled.
    std::copy(c.Grey.begin(), c.Grey.end(), targa.ScanLine(0));
    const std::vector<uint8_t> bytes = SaveBytes(targa);
    // An 8-bit picture is saved colour-mapped even with a grey palette, so 256 entries of three
    // bytes, 768 in all, stand between the header and the packets.
    ASSERT_EQ(bytes.size(), 18 + 768 + c.Packets.size());
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 9);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18 + 768, bytes.end()), c.Packets);
  }
}

TEST(TargaWriter, FilesReadBackByImageMagickAndPilToTheSamePixels) {
  for (const TPixelFormat format : {pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(TBitmap::BitsPerPixel(format));
    TTargaGraphic source;
    source.LoadFromFile([] {
      const std::string file = test::TempPath("writer-source.tga");
      test::Run("/usr/bin/convert " + SourceFile() + " " + file);
      return file;
    }());
    // The conversion comes before the expected picture is taken, so colours lost by it are not
    // counted against the writer.
    source.SetPixelFormat(format);
    const std::string file = test::TempPath("written.tga");
    source.SaveToFile(file);
    const TRgbImage expected = test::ToRgb(source);
    // 5-bit channels widen by slightly different rules in each tool.
    const int tolerance = format == pf15bit || format == pf16bit ? 8 : 0;
    EXPECT_LE(test::MaxChannelDifference(expected, DecodeWithImageMagick(file)), tolerance);
    EXPECT_LE(test::MaxChannelDifference(expected, test::DecodeWithPil(file)), tolerance);
    TTargaGraphic again;
    again.LoadFromFile(file);
    // 5-6-5 pixels are stored as 5-5-5.
    EXPECT_LE(test::MaxChannelDifference(expected, test::ToRgb(again)), format == pf16bit ? 8 : 0);
  }
}

TEST(TargaWriter, ImageIdIsKeptAndWrittenBack) {
  std::vector<uint8_t> bytes = Concat(Header(2, 1, 1, 24, 0), {'t', 'a', 'g', 1, 2, 3});
  // Byte 0 gives the length of the ID, here the three letters between the header and the single
  // pixel. If they were not skipped, they would be read as the pixel.
  bytes[0] = 3;
  const auto targa = LoadBytes(bytes);
  EXPECT_EQ(targa->ImageID(), "tag");
  const std::vector<uint8_t> saved = SaveBytes(*targa);
  EXPECT_EQ(saved[0], 3);
  EXPECT_EQ(std::string(saved.begin() + 18, saved.begin() + 21), "tag");
}

TEST(TargaWriter, OneOrFourBitPictureAsksBeforeConverting) {
  for (const TPixelFormat format : {pf1bit, pf4bit}) {
    TTargaGraphic targa;
    targa.SetPixelFormat(format);
    targa.SetSize(5, 2);
    targa.Canvas().SetPixel(1, 1, clWhite);
    std::vector<std::string> asked;
    bool answer = false;
    // The question captures the answer and the list by reference, so the same context first
    // declines and later agrees.
    const TWriteContext asking{.TargaConvertQuestion = [&](const std::string& question) {
      asked.push_back(question);
      return answer;
    }};
    const std::string file = test::TempPath("cancelled.tga");
    targa.SaveToFile(file, asking);
    // Declining must leave no trace: no file under that name, and no byte in the stream.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(SaveBytes(targa, asking).empty());

    answer = true;
    const std::vector<uint8_t> bytes = SaveBytes(targa, asking);
    // One question for each save: to the file, to the stream, and to the stream again with a yes.
    EXPECT_EQ(asked,
              std::vector<std::string>(3, "Targa image: 1 or 4 bit color depth not allowed. Convert to 256 colors?"));
    ASSERT_GT(bytes.size(), 18u + 768);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 9);
    EXPECT_EQ(bytes[16], 8);
    // Going to 256 colours must not change any shown pixel, so the saved file has to decode to
    // what the picture shows.
    EXPECT_EQ(test::ToRgb(*LoadBytes(bytes)), test::ToRgb(targa));
  }
}

TEST(TargaConverter, ReadsEveryTargaExtensionAndAnswersTheDepthQuestionOk) {
  const std::string pcx = test::TempPath("mono.pcx");
  ASSERT_EQ(
      test::Run("/usr/bin/convert -size 9x3 pattern:gray50 -monochrome pbm:- | ppmtopcx > " + pcx + " 2>/dev/null"), 0);
  const std::string tga = test::TempPath("mono.tga");
  // The converter has nobody to ask, so it prints the question with its answer, OK. Standard error
  // is joined to the output to catch that line.
  const std::string errors = test::Output(std::string(KOLBRIX_CONVERT) + " " + pcx + " " + tga + " 2>&1");
  EXPECT_NE(errors.find("kolbrix-convert: Targa image: 1 or 4 bit color depth not allowed. Convert to 256 colors? OK"),
            std::string::npos)
      << errors;
  const std::vector<uint8_t> bytes = test::ReadFile(tga);
  ASSERT_GT(bytes.size(), 18u);
  EXPECT_EQ(bytes[2], 9);
  // The reference is PIL's decode of the PCX source, so the whole conversion is checked and not
  // just the Targa step.
  EXPECT_EQ(test::FirstDifference(test::DecodeWithPil(pcx), DecodeWithImageMagick(tga)), "");
  // The bytes are the same each time, so these checks depend on the extension being known. The
  // existing copy is overwritten because an earlier run may have left one.
  for (const char* extension : {"icb", "vda", "vst", "win"}) {
    const std::string renamed = test::TempPath(std::string("mono.") + extension);
    std::filesystem::copy_file(tga, renamed, std::filesystem::copy_options::overwrite_existing);
    EXPECT_NE(test::Output(std::string(KOLBRIX_CONVERT) + " --info " + renamed).find(": Targa 9x3"), std::string::npos);
  }
}

}  // namespace
}  // namespace kolbrix::formats
