/*
 * Tests reading and writing BMP data, both as whole files and as DIBs without the file header.
 * Files from ImageMagick and PIL are decoded by the reader and compared with ImageMagick's result;
 * bitmaps written here are decoded by both tools and read back. Layouts those tools are not asked
 * for, such as RLE4 or 4-4-4 masks, are built byte by byte with MakeBmp. The last tests feed cut,
 * altered and random data, which must end in one fixed error and leave the target bitmap as it
 * was.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "formats/core/Bitmap.h"
#include "formats/core/BmpCodec.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using test::DecodeWithImageMagick;
using test::DecodeWithPil;
using test::FirstDifference;
using test::TempPath;
using test::ToRgb;

std::unique_ptr<TBitmap> ReadBmpFile(const std::string& fileName) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromFile(fileName);
  return bitmap;
}

// Reads from memory, so the tests that try hundreds of broken variants need no file for each.
std::unique_ptr<TBitmap> ReadBmpBytes(const std::vector<uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  auto bitmap = std::make_unique<TBitmap>();
  ReadBmp(stream, *bitmap);
  return bitmap;
}

std::vector<uint8_t> BmpBytes(const TBitmap& bitmap) {
  TMemoryStream stream;
  WriteBmp(bitmap, stream);
  return stream.TakeBytes();
}

// Both writers overwrite bytes in place, so the vector must already reach past the field.
void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<uint8_t>(v);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe32(const std::vector<uint8_t>& bytes, size_t at) {
  // The top byte is widened to unsigned first: shifting a byte of 128 or more by 24 would run into
  // the sign bit of an int.
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t(bytes[at + 3]) << 24);
}

// A BMP file with a BITMAPINFOHEADER around the given table and pixel bytes.
std::vector<uint8_t> MakeBmp(int width, int height, int bitCount, uint32_t compression,
                             const std::vector<uint8_t>& table, const std::vector<uint8_t>& pixels,
                             uint32_t colorsUsed = 0) {
  // 14 bytes of file header and 40 of info header. They start as zeros, and the fields not set
  // below, such as the resolution, stay zero.
  std::vector<uint8_t> bytes(54);
  bytes.reserve(54 + table.size() + pixels.size());
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLe32(bytes, 2, static_cast<uint32_t>(54 + table.size() + pixels.size()));
  // The pixels follow the table directly, so the offset grows with it: a table of 16 bytes puts
  // them at 70.
  PutLe32(bytes, 10, static_cast<uint32_t>(54 + table.size()));
  PutLe32(bytes, 14, 40);
  PutLe32(bytes, 18, static_cast<uint32_t>(width));
  // The cast keeps the bit pattern of a negative height, which in a BMP file means that the top
  // row comes first.
  PutLe32(bytes, 22, static_cast<uint32_t>(height));
  PutLe16(bytes, 26, 1);
  PutLe16(bytes, 28, static_cast<uint16_t>(bitCount));
  PutLe32(bytes, 30, compression);
  PutLe32(bytes, 34, static_cast<uint32_t>(pixels.size()));
  // Zero stands for the full table of the bit depth, so a shorter table needs its count here.
  PutLe32(bytes, 46, colorsUsed);
  bytes.insert(bytes.end(), table.begin(), table.end());
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  return bytes;
}

// Each case is a file made by an independent writer, decoded by us and by ImageMagick.
struct TOracleCase {
  // Names both the file and the test, so it may hold only letters, digits and underscores, as
  // GoogleTest requires of parameter names.
  const char* Name;
  const char* Command;  // %s is the file to make; rose: is ImageMagick's built-in 70x46 photo
  // The format the bitmap must have after reading: an indexed or 16-bit file is not to be widened.
  TPixelFormat Format;
};

const TOracleCase kOracleCases[] = {
    {"Info24", "/usr/bin/convert rose: bmp3:%s", pf24bit},
    {"Core24", "/usr/bin/convert rose: bmp2:%s", pf24bit},
    {"V5_24", "/usr/bin/convert rose: bmp:%s", pf24bit},
    {"Info8", "/usr/bin/convert rose: -colors 200 -type Palette bmp3:%s", pf8bit},
    {"Core8", "/usr/bin/convert rose: -colors 200 -type Palette bmp2:%s", pf8bit},
    {"Info4", "/usr/bin/convert rose: -colors 9 bmp3:%s", pf4bit},
    {"Info1", "/usr/bin/convert rose: -monochrome bmp3:%s", pf1bit},
    {"Rle8", "/usr/bin/convert rose: -colors 60 -type Palette -compress RLE bmp3:%s", pf8bit},
    {"V5_565", "/usr/bin/convert rose: -define bmp:subtype=RGB565 bmp:%s", pf16bit},
    {"V5_555", "/usr/bin/convert rose: -define bmp:subtype=RGB555 bmp:%s", pf15bit},
    {"V5_32Alpha", "/usr/bin/convert rose: -alpha on -channel A -fx 0.5 bmp:%s", pf32bit},
    {"Pil1",
     "/usr/bin/convert rose: ppm:- | /usr/bin/python3 -c \"import sys; from PIL import Image; "
     "Image.open(sys.stdin.buffer).convert('1').save('%s')\"",
     pf1bit},
    {"PilGrey",
     "/usr/bin/convert rose: ppm:- | /usr/bin/python3 -c \"import sys; from PIL import Image; "
     "Image.open(sys.stdin.buffer).convert('L').save('%s')\"",
     pf8bit},
    {"PilPalette",
     "/usr/bin/convert rose: ppm:- | /usr/bin/python3 -c \"import sys; from PIL import Image; "
     "Image.open(sys.stdin.buffer).convert('P').save('%s')\"",
     pf8bit},
    {"Pil24",
     "/usr/bin/convert rose: ppm:- | /usr/bin/python3 -c \"import sys; from PIL import Image; "
     "Image.open(sys.stdin.buffer).save('%s')\"",
     pf24bit},
    {"Pil32",
     "/usr/bin/convert rose: ppm:- | /usr/bin/python3 -c \"import sys; from PIL import Image; "
     "Image.open(sys.stdin.buffer).convert('RGBA').save('%s')\"",
     pf32bit},
};

class BmpOracleTest : public testing::TestWithParam<TOracleCase> {};

TEST_P(BmpOracleTest, DecodesAsImageMagickDoes) {
  const TOracleCase& c = GetParam();
  const std::string file = TempPath(std::string(c.Name) + ".bmp");
  ASSERT_EQ(test::Run(FormatText(c.Command, file.c_str())), 0);
  const auto bitmap = ReadBmpFile(file);
  EXPECT_EQ(bitmap->PixelFormat(), c.Format);
  // FirstDifference returns an empty text for equal pictures; otherwise its text appears in the
  // failure.
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(file), ToRgb(*bitmap)), "");
}

INSTANTIATE_TEST_SUITE_P(Files, BmpOracleTest, testing::ValuesIn(kOracleCases),
                         [](const auto& info) { return info.param.Name; });

TEST(BmpCodecTest, ReadsTopDownRows) {
  const std::string bottomUp = TempPath("bottomup.bmp");
  ASSERT_EQ(test::Run("/usr/bin/convert rose: -colors 16 bmp3:" + bottomUp), 0);
  std::vector<uint8_t> bytes = test::ReadFile(bottomUp);
  const int height = static_cast<int>(GetLe32(bytes, 22));
  const size_t offset = GetLe32(bytes, 10);
  // Everything after the offset is taken as rows, which holds because the file is uncompressed.
  // The result includes each row's padding.
  const size_t rowBytes = (bytes.size() - offset) / height;
  std::vector<uint8_t> flipped(bytes.begin(), bytes.begin() + static_cast<long>(offset));
  // Whole rows are copied from last to first, while the headers and palette copied above stay as
  // they were.
  for (int y = height - 1; y >= 0; --y)
    flipped.insert(flipped.end(), bytes.begin() + static_cast<long>(offset + y * rowBytes),
                   bytes.begin() + static_cast<long>(offset + (y + 1) * rowBytes));
  // With the rows reversed and the height negated the picture is the same, which is why both files
  // serve as the expectation below.
  PutLe32(flipped, 22, static_cast<uint32_t>(-height));
  const std::string topDown = TempPath("topdown.bmp");
  test::WriteFile(topDown, flipped);

  const auto bitmap = ReadBmpFile(topDown);
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(topDown), ToRgb(*bitmap)), "");
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(bottomUp), ToRgb(*bitmap)), "");
}

TEST(BmpCodecTest, ReadsRle4AsImageMagickDoes) {
  // 5x3, 4 colours: an encoded run, a literal run of odd length, end of line, end of bitmap.
  const std::vector<uint8_t> table = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  // In an encoded run the two halves of the byte alternate, so 5, 0x12 paints 1 2 1 2 1. The
  // literal run's 5 pixels fill two and a half bytes, so it takes 3, and one zero byte pads it to
  // an even length before the end of line.
  const std::vector<uint8_t> rle = {5, 0x12, 0,    0,                    // row 0: 1 2 1 2 1
                                    0, 5,    0x30, 0x12, 0x20, 0, 0, 0,  // row 1: 3 0 1 2 2 (literal)
                                    3, 0x33, 2,    0x11, 0,    0,        // row 2: 3 3 3 1 1
                                    0, 1};
  const std::string file = TempPath("rle4.bmp");
  // Compression 2 is RLE4. The count of 4 colours matches the 16-byte table; zero would announce
  // 16 entries.
  test::WriteFile(file, MakeBmp(5, 3, 4, 2, table, rle, 4));
  const auto bitmap = ReadBmpFile(file);
  EXPECT_EQ(bitmap->PixelFormat(), pf4bit);
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(file), ToRgb(*bitmap)), "");
}

TEST(BmpCodecTest, RlePixelsSkippedOrNeverReachedAreBlack) {
  // Entry 0 is white, so black must be chosen on purpose.
  const std::vector<uint8_t> table = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0};
  // The first run ends at column 2 of row 0, and the move is relative to that point: 2 + 1 and 0 +
  // 1 give (3, 1).
  const std::vector<uint8_t> rle = {2, 2,        // row 0: red red
                                    0, 2, 1, 1,  // move to (3, 1)
                                    1, 2,        // red
                                    0, 1};       // end of bitmap: row 2 and the rest stay black
  const auto bitmap = ReadBmpBytes(MakeBmp(4, 3, 8, 1, table, rle, 3));
  const TColor red = RGB(255, 0, 0);
  const TColor expected[3][4] = {{clBlack, clBlack, clBlack, clBlack},  // top row is the last file row
                                 {clBlack, clBlack, clBlack, red},
                                 {red, red, clBlack, clBlack}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(bitmap->GetPixelColor(x, y), expected[y][x]) << x << "," << y;
}

TEST(BmpCodecTest, ReadsOddBitFieldsToTheFullRange) {
  // 16-bit pixels with 4-4-4 masks: not a bitmap format of its own, read as 24 bits. A channel
  // widens by repeating its bits, so 15 is 255 (ImageMagick shifts alone and makes 15 into 240;
  // PIL refuses these masks).
  std::vector<uint8_t> masks(12);
  // The three masks stand right after the 40-byte header, in the place MakeBmp gives to the table;
  // compression 3 announces them.
  PutLe32(masks, 0, 0x0F00);
  PutLe32(masks, 4, 0x00F0);
  PutLe32(masks, 8, 0x000F);
  // Each channel stays within four bits: x * 5 and y * 5 reach 15, and x + y * 3 reaches 12. Red
  // and green thus cover both ends of the range.
  auto pixel = [](int x, int y) { return static_cast<uint16_t>((x * 5) << 8 | (y * 5) << 4 | (x + y * 3)); };
  std::vector<uint8_t> pixels;
  // Four pixels of two bytes make rows of 8 bytes, so no padding is needed.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pixels.insert(pixels.end(), {uint8_t(pixel(x, y)), uint8_t(pixel(x, y) >> 8)});
  const auto bitmap = ReadBmpBytes(MakeBmp(4, 4, 16, 3, masks, pixels));
  EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // The file's first row is the bottom one, so bitmap row y was made as row 3 - y.
      const int v = pixel(x, 3 - y);
      // Multiplying by 17 repeats the four bits: 5 becomes 0x55, or 85, and 15 becomes 255.
      EXPECT_EQ(bitmap->GetPixelColor(x, y), RGB((v >> 8) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17)) << x << "," << y;
    }
}

// A bitmap of every format, with the rose's pixels in it.
std::unique_ptr<TBitmap> RoseIn(TPixelFormat format) {
  const std::string file = TempPath("rose.bmp");
  // It throws because GoogleTest's ASSERT macros work only in functions that return void.
  if (test::Run("/usr/bin/convert rose: bmp3:" + file) != 0) throw std::runtime_error("no rose");
  std::unique_ptr<TBitmap> bitmap = ReadBmpFile(file);
  bitmap->SetPixelFormat(format);
  return bitmap;
}

// PIL widens the channels of 16-bit files by shifting alone; what was stored must still agree.
test::TRgbImage OnlyStoredBits(test::TRgbImage image, TPixelFormat format) {
  if (format != pf15bit && format != pf16bit) return image;
  // The condition chooses the mask: green, at index 1 of each pixel, keeps six bits in pf16bit,
  // and the other channels keep five. In pf15bit all three keep five.
  for (size_t i = 0; i < image.Rgb.size(); ++i) image.Rgb[i] &= format == pf16bit && i % 3 == 1 ? 0xFC : 0xF8;
  return image;
}

class BmpWriteTest : public testing::TestWithParam<TPixelFormat> {};

TEST_P(BmpWriteTest, WrittenFilesReadBackIdenticallyEverywhere) {
  const auto bitmap = RoseIn(GetParam());
  const std::string file = TempPath("written-" + std::to_string(GetParam()) + ".bmp");
  bitmap->SaveToFile(file);
  // Taken after the change of format, so colours lost in that conversion do not count as faults of
  // the file.
  const test::TRgbImage expected = ToRgb(*bitmap);
  EXPECT_EQ(FirstDifference(expected, DecodeWithImageMagick(file)), "");
  EXPECT_EQ(FirstDifference(OnlyStoredBits(expected, GetParam()), OnlyStoredBits(DecodeWithPil(file), GetParam())), "");
  const auto again = ReadBmpFile(file);
  // A pfDevice bitmap is written as 32 bits, and the file cannot tell it from pf32bit on reading.
  EXPECT_EQ(again->PixelFormat(), GetParam() == pfDevice ? pf32bit : GetParam());
  EXPECT_EQ(FirstDifference(expected, ToRgb(*again)), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpWriteTest,
                         testing::Values(pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice));

TEST(BmpCodecTest, WritesTheBitmapsOwnPalette) {
  TBitmap bitmap(3, 1, pf8bit);
  bitmap.SetPalette({{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}});
  // The indices run 2, 1, 0, against the order of the palette, so a mix-up of index and position
  // would show in the first and last pixel.
  for (int x = 0; x < 3; ++x) bitmap.ScanLine(0)[x] = static_cast<uint8_t>(2 - x);
  const auto again = ReadBmpBytes(BmpBytes(bitmap));
  ASSERT_EQ(again->PixelFormat(), pf8bit);
  EXPECT_EQ(again->GetPixelColor(0, 0), RGB(70, 80, 90));
  EXPECT_EQ(again->GetPixelColor(2, 0), RGB(10, 20, 30));
  EXPECT_EQ(again->GetPalette()[1], (TPaletteEntry{40, 50, 60, 0}));
}

TEST(BmpCodecTest, EmptyBitmapRoundTrips) {
  TBitmap empty;
  // A bitmap without pixels still gives a file the reader accepts, unlike the cut files further
  // down.
  EXPECT_TRUE(ReadBmpBytes(BmpBytes(empty))->Empty());
}

TEST(BmpCodecTest, DibIsTheFileWithoutItsFileHeader) {
  const auto bitmap = RoseIn(pf16bit);
  const std::vector<uint8_t> dib = WriteDib(*bitmap);
  const std::vector<uint8_t> file = BmpBytes(*bitmap);
  // The file header takes 14 bytes. With both ends given, std::equal also fails when the lengths
  // differ.
  EXPECT_TRUE(std::equal(dib.begin(), dib.end(), file.begin() + 14, file.end()));
  TBitmap again;
  // The file header held the pixel offset, so here the start of the pixels has to follow from the
  // info header and what comes after it.
  ReadDib(dib.data(), dib.size(), again);
  EXPECT_EQ(again.PixelFormat(), pf16bit);
  EXPECT_EQ(FirstDifference(ToRgb(*bitmap), ToRgb(again)), "");

  // Through the clipboard's bitmap format, palette and all.
  const auto indexed = RoseIn(pf4bit);
  uint16_t format = 0;
  std::vector<uint8_t> data;
  TPalette palette;
  indexed->SaveToClipboardFormat(format, data, palette);
  TBitmap pasted;
  pasted.LoadFromClipboardFormat(format, data, palette);
  EXPECT_EQ(pasted.GetPalette(), indexed->GetPalette());
  EXPECT_EQ(FirstDifference(ToRgb(*indexed), ToRgb(pasted)), "");
}

void ExpectInvalidBitmap(const std::vector<uint8_t>& bytes, const std::string& what) {
  try {
    // Reading without an error is a failure, and so is another exception type, which would leave
    // this function and end the test.
    ReadBmpBytes(bytes);
    ADD_FAILURE() << what << " was read";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Image bitmap incorrecte") << what;
  }
}

TEST(BmpCodecTest, EveryPrefixOfAFileIsRefused) {
  // The pictures are tiny because every length is read once; the exclamation mark forces 9x5
  // against the rose's own proportions.
  const char* const kCommands[] = {"/usr/bin/convert rose: -resize 9x5! -colors 16 bmp3:%s",
                                   "/usr/bin/convert rose: -resize 9x5! -colors 60 -compress RLE bmp3:%s",
                                   "/usr/bin/convert rose: -resize 9x5! bmp2:%s",
                                   "/usr/bin/convert rose: -resize 9x5! -define bmp:subtype=RGB565 bmp:%s"};
  for (const char* command : kCommands) {
    const std::string file = TempPath("small.bmp");
    ASSERT_EQ(test::Run(FormatText(command, file.c_str())), 0);
    const std::vector<uint8_t> bytes = test::ReadFile(file);
    // The whole file must be readable first, or the refusals below would prove nothing about the
    // cut.
    ASSERT_NO_THROW(ReadBmpBytes(bytes)) << command;
    for (size_t length = 0; length < bytes.size(); ++length)
      ExpectInvalidBitmap({bytes.begin(), bytes.begin() + static_cast<long>(length)},
                          std::string(command) + " cut at " + std::to_string(length));
  }
}

TEST(BmpCodecTest, BrokenHeadersAreRefused) {
  // Two entries of 4 bytes and two padded rows of 4 bytes make a valid 8x2 picture of one bit, so
  // each case is refused for its one altered field.
  const std::vector<uint8_t> table(8);
  const std::vector<uint8_t> pixels(8);
  struct TCase {
    const char* What;
    size_t At;
    uint32_t Value;
  };
  // Values are stored low byte first: 0x4142 gives the letters BA instead of BM, and 0x80000000 as
  // a width is the lowest negative 32-bit number.
  const TCase kCases[] = {
      {"signature", 0, 0x4142},
      {"header size", 14, 8},
      {"negative width", 18, 0x80000000},
      {"bit count", 28, 3},
      {"JPEG compression", 30, 4},
      {"RLE8 on 1 bit", 30, 1},
      {"pixel offset", 10, 2},
      {"pixel offset past the end", 10, 1000},
      {"height past the data", 22, 100000},
  };
  for (const TCase& c : kCases) {
    std::vector<uint8_t> bytes = MakeBmp(8, 2, 1, 0, table, pixels);
    // The signature and the bit count are two bytes wide. Writing four would also change the next
    // field, the file size or the compression.
    if (c.At == 0)
      PutLe16(bytes, 0, static_cast<uint16_t>(c.Value));
    else if (c.At == 28)
      PutLe16(bytes, 28, static_cast<uint16_t>(c.Value));
    else
      PutLe32(bytes, c.At, c.Value);
    ExpectInvalidBitmap(bytes, c.What);
  }
}

TEST(BmpCodecTest, GarbageIsRefused) {
  // The fixed seed makes each run try the same bytes, and the state carries on from one buffer to
  // the next, so they differ at each length.
  uint32_t state = 12345;
  for (int n = 0; n < 200; ++n) {
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 16);
    ExpectInvalidBitmap(bytes, "garbage of " + std::to_string(n) + " bytes");
  }
}

TEST(BmpCodecTest, RleBitmapsTheirDataCannotPaintAreRefusedBeforeAllocating) {
  const std::vector<uint8_t> table(8);
  EXPECT_EQ(test::ErrorOf([&] {
              // These headers ask for 3,600,000,000 pixels, while the data is a lone end code.
              ReadBmpBytes(MakeBmp(60000, 60000, 8, 1, table, {0, 1}, 2));
            }),
            "Image bitmap incorrecte");
  // 1020 x 16500 pixels, just above what may be left unpainted, take 66000 runs of 255 pixels.
  std::vector<uint8_t> runs;
  // Four runs of 255 fill a row of 1020, and 4 * 16500 rows make 66000.
  for (int i = 0; i < 66000; ++i) runs.insert(runs.end(), {255, 1});
  EXPECT_EQ(ReadBmpBytes(MakeBmp(1020, 16500, 8, 1, table, runs, 2))->Width(), 1020);
  // Without its colour byte the last run is void: 65999 runs are left, 255 pixels short of the
  // picture.
  runs.pop_back();
  EXPECT_EQ(test::ErrorOf([&] { ReadBmpBytes(MakeBmp(1020, 16500, 8, 1, table, runs, 2)); }),
            "Image bitmap incorrecte");
  // Smaller pictures may be left black by their codes.
  EXPECT_EQ(ReadBmpBytes(MakeBmp(4096, 4096, 8, 1, table, {0, 1}, 2))->Height(), 4096);
}

TEST(BmpCodecTest, AFailedReadKeepsTheBitmap) {
  const auto bitmap = RoseIn(pf24bit);
  const test::TRgbImage before = ToRgb(*bitmap);
  std::vector<uint8_t> bytes = BmpBytes(*bitmap);
  // Losing only the last byte lets the headers pass as they are, so the failure comes from the
  // pixel data.
  bytes.resize(bytes.size() - 1);
  TMemoryStream stream(bytes);
  EXPECT_THROW(ReadBmp(stream, *bitmap), EInvalidGraphic);
  // The reader must not touch the target until all the data has proved readable, so a caller can
  // keep showing the old picture.
  EXPECT_EQ(FirstDifference(before, ToRgb(*bitmap)), "");
}

}  // namespace
}  // namespace kolbrix::formats
