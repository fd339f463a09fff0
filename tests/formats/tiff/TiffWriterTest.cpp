/*
 * Checks the TIFF writer twice over: byte by byte against hand-computed layouts, then through
 * other programs that read the written files. The layout tests build a small bitmap, write it into
 * memory with TiffBytes, check the total size, and then look at fixed offsets and at the tag table
 * that Directory parses. The parameterised test saves a patterned bitmap in one pixel format per
 * run and compares what ImageMagick, libtiff and the project's own reader return. The last test
 * drives the command-line converter from TIFF to TIFF.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"
#include "formats/tiff/TiffReader.h"
#include "formats/tiff/TiffWriter.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using TBytes = std::vector<uint8_t>;
using test::TempPath;

TBytes TiffBytes(const TBitmap& bitmap) {
  TMemoryStream stream;
  WriteGraphicAsTiff(stream, bitmap);
  return stream.TakeBytes();
}

// Little-endian, low byte first: 0x6D 0x03 gives 0x036D = 877. at() throws past the end, so a
// truncated file fails the test instead of reading stray memory.
uint32_t U16(const TBytes& bytes, size_t at) { return bytes.at(at) | bytes.at(at + 1) << 8; }
uint32_t U32(const TBytes& bytes, size_t at) { return U16(bytes, at) | U16(bytes, at + 2) << 16; }
std::string Text(const TBytes& bytes, size_t at, size_t count) {
  return std::string(bytes.begin() + at, bytes.begin() + at + count);
}

using TEntryValues = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;  // tag, type, count, value

// Follows the offset stored at byte 4 to the directory: a 2-byte entry count, 12 bytes per entry,
// then a 4-byte link to the next directory. Fifteen entries therefore take 2 + 15 * 12 + 4 = 186
// bytes, the figure added in the size checks below.
std::vector<TEntryValues> Directory(const TBytes& bytes) {
  const uint32_t at = U32(bytes, 4);
  std::vector<TEntryValues> entries;
  for (uint32_t i = 0; i < U16(bytes, at); ++i) {
    const size_t entry = at + 2 + 12 * i;
    const uint32_t type = U16(bytes, entry + 2);
    // A single value of type 3 (16 bits) fills only the low half of the 4-byte field, so only that
    // half is read. With a count above 2 the field holds an offset instead; reading 16 bits still
    // works here because those offsets, 8 and 24, are small.
    entries.emplace_back(U16(bytes, entry), type, U32(bytes, entry + 4),
                         type == 3 ? U16(bytes, entry + 8) : U32(bytes, entry + 8));
  }
  // The link must be 0, which marks the only directory in the file. EXPECT is used because an
  // ASSERT macro cannot appear in a function that returns a value.
  EXPECT_EQ(U32(bytes, at + 2 + 12 * entries.size()), 0u) << "next directory";
  return entries;
}

void ExpectResolutionsAndName(const TBytes& bytes, size_t resolutions, size_t name) {
  // The explicit length 4 keeps the zero byte, at which a plain C string would end.
  EXPECT_EQ(Text(bytes, 0, 4), std::string("II*\0", 4));
  // Each resolution is a pair of 32-bit numbers, numerator then denominator: 877 / 10 = 87.7. The
  // horizontal and the vertical one lie side by side, 8 bytes each.
  for (size_t at : {resolutions, resolutions + 8}) {
    EXPECT_EQ(U32(bytes, at), 877u);
    EXPECT_EQ(U32(bytes, at + 4), 10u);
  }
  EXPECT_EQ(Text(bytes, name, 10), "Dorel soft");
}

// Paints in 24 bits and converts afterwards, so each format starts from the same picture. The
// casts wrap on larger bitmaps: at x = 16, y = 0 red is 640, stored as 128.
std::unique_ptr<TBitmap> PatternBitmap(int width, int height, TPixelFormat format) {
  auto bitmap = std::make_unique<TBitmap>(width, height, pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap->SetPixelColor(x, y,
                            RGB(static_cast<uint8_t>(x * 40 + y * 3), static_cast<uint8_t>(200 - y * 30),
                                static_cast<uint8_t>(x * y * 17)));
  bitmap->SetPixelFormat(format);
  return bitmap;
}

TEST(TiffWriterTest, LaysOutA24BitBitmapAsRgbWithTheDirectoryAfterThePixels) {
  TBitmap bitmap(3, 2, pf24bit);
  // Each channel has its own number range, so swapped channels, rows or columns would show: pixel
  // (1, 0) is 10, 101, 200.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) bitmap.SetPixelColor(x, y, RGB(10 * x + y, 100 + x, 200 + y));
  const TBytes bytes = TiffBytes(bitmap);
  // Header 8, two resolutions 16, three sample depths 6, name 10, pixels 18, directory 186: 244 in
  // total. ASSERT stops the test here on a wrong size, before the unchecked iterator arithmetic
  // below.
  ASSERT_EQ(bytes.size(), 244u);
  EXPECT_EQ(U32(bytes, 4), 58u);
  ExpectResolutionsAndName(bytes, 8, 30);
  EXPECT_EQ(U16(bytes, 24), 8u);
  EXPECT_EQ(U16(bytes, 26), 8u);
  EXPECT_EQ(U16(bytes, 28), 8u);
  // Top row first, red before blue, and 9 bytes per row with no padding to a multiple of four.
  EXPECT_EQ(TBytes(bytes.begin() + 40, bytes.begin() + 58),
            TBytes({0, 100, 200, 10, 101, 200, 20, 102, 200, 1, 100, 201, 11, 101, 201, 21, 102, 201}));
  // The vector comparison also fixes the order, which ascends by tag. Tag 273 holds the pixel
  // offset 40, and tag 279 the byte count 3 * 2 * 3 = 18.
  const std::vector<TEntryValues> expected = {{254, 4, 1, 0}, {256, 3, 1, 3},  {257, 3, 1, 2},  {258, 3, 3, 24},
                                              {259, 3, 1, 1}, {262, 3, 1, 2},  {273, 4, 1, 40}, {277, 3, 1, 3},
                                              {278, 4, 1, 2}, {279, 4, 1, 18}, {282, 5, 1, 8},  {283, 5, 1, 16},
                                              {284, 3, 1, 1}, {296, 3, 1, 2},  {305, 2, 10, 30}};
  EXPECT_EQ(Directory(bytes), expected);
}

TEST(TiffWriterTest, LaysOutAn8BitBitmapAsAPaletteImageWithTheDirectoryAtAnOddOffset) {
  TBitmap bitmap(3, 1, pf8bit);
  TPalette palette(256);
  palette[0] = {255, 0, 0, 0};
  palette[1] = {1, 2, 3, 0};
  palette[255] = {0, 0, 254, 0};
  bitmap.SetPalette(palette);
  uint8_t* row = bitmap.ScanLine(0);
  row[0] = 1, row[1] = 255, row[2] = 0;
  const TBytes bytes = TiffBytes(bitmap);
  // The colour table takes 3 * 256 * 2 = 1536 bytes after the header, so the resolutions start at
  // 1544, the name at 1560 and the pixels at 1570. Three pixels end at 1573, and the directory
  // follows without a padding byte.
  ASSERT_EQ(bytes.size(), 1573u + 186u);
  EXPECT_EQ(U32(bytes, 4), 1573u);
  // The table holds 256 reds, then the greens, then the blues, 512 bytes each. Multiplying by 257
  // stretches 8 bits to 16 by repeating the byte: 255 becomes 65535 and 1 becomes 0x0101.
  EXPECT_EQ(U16(bytes, 8 + 2 * 0), 255u * 257);  // red of colour 0
  EXPECT_EQ(U16(bytes, 8 + 2 * 1), 1u * 257);
  EXPECT_EQ(U16(bytes, 8 + 512 + 2 * 1), 2u * 257);   // green of colour 1
  EXPECT_EQ(U16(bytes, 8 + 1024 + 2 * 1), 3u * 257);  // blue of colour 1
  EXPECT_EQ(U16(bytes, 8 + 1024 + 2 * 255), 254u * 257);
  ExpectResolutionsAndName(bytes, 1544, 1560);
  EXPECT_EQ(TBytes(bytes.begin() + 1570, bytes.begin() + 1573), TBytes({1, 255, 0}));
  const std::vector<TEntryValues> expected = {{254, 4, 1, 0}, {256, 3, 1, 3},     {257, 3, 1, 1},    {258, 3, 1, 8},
                                              {259, 3, 1, 1}, {262, 3, 1, 3},     {273, 4, 1, 1570}, {277, 3, 1, 1},
                                              {278, 4, 1, 1}, {279, 4, 1, 3},     {282, 5, 1, 1544}, {283, 5, 1, 1552},
                                              {296, 3, 1, 2}, {305, 2, 10, 1560}, {320, 3, 768, 8}};
  EXPECT_EQ(Directory(bytes), expected);
}

TEST(TiffWriterTest, RoundsA4BitWidthDownToAMultipleOfFour) {
  const auto pattern = PatternBitmap(13, 2, pf4bit);
  const TBitmap& bitmap = *pattern;
  const TBytes bytes = TiffBytes(bitmap);
  // Header, 16 colours of 6 bytes each, then 26 bytes of resolutions and name: the pixels start at
  // 130.
  const size_t pixels = 8 + 6 * 16 + 26;
  ASSERT_EQ(bytes.size(), pixels + 12 + 186);
  // Of 13 pixels 12 are kept, two to a byte, so a row is the first 6 bytes of the bitmap's own
  // scan line and the thirteenth pixel is lost.
  for (int y = 0; y < 2; ++y)
    EXPECT_EQ(TBytes(bytes.begin() + pixels + 6 * y, bytes.begin() + pixels + 6 * y + 6),
              TBytes(bitmap.ScanLine(y), bitmap.ScanLine(y) + 6));
  const std::vector<TEntryValues> entries = Directory(bytes);
  EXPECT_EQ(entries[1], TEntryValues(256, 3, 1, 12));
  EXPECT_EQ(entries[3], TEntryValues(258, 3, 1, 4));
  EXPECT_EQ(entries[9], TEntryValues(279, 4, 1, 12));
  EXPECT_EQ(entries[14], TEntryValues(320, 3, 48, 8));
}

TEST(TiffWriterTest, Writes32BitPixelsAsRgbDroppingTheFourthByte) {
  TBitmap bitmap(2, 1, pf32bit);
  // In memory the order is blue, green, red, then the byte to drop. 99 and 98 would stand out if
  // they reached the file.
  const uint8_t pixels[] = {1, 2, 3, 99, 4, 5, 6, 98};
  std::copy(std::begin(pixels), std::end(pixels), bitmap.ScanLine(0));
  const TBytes bytes = TiffBytes(bitmap);
  ASSERT_EQ(bytes.size(), 40u + 6 + 186);
  EXPECT_EQ(TBytes(bytes.begin() + 40, bytes.begin() + 46), TBytes({3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(Directory(bytes)[5], TEntryValues(262, 3, 1, 2));
}

TEST(TiffWriterTest, WritesA1BitBitmapAsAn8BitPaletteImage) {
  TBitmap bitmap(10, 1, pf1bit);
  bitmap.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  // The top bit is the leftmost pixel. The second byte supplies only pixels 8 and 9, which come
  // out as 0 and 1.
  bitmap.ScanLine(0)[0] = 0b10110000;
  bitmap.ScanLine(0)[1] = 0b01000000;
  const TBytes bytes = TiffBytes(bitmap);
  ASSERT_EQ(bytes.size(), 1570u + 10 + 186);
  EXPECT_EQ(TBytes(bytes.begin() + 1570, bytes.begin() + 1580), TBytes({1, 0, 1, 1, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(U16(bytes, 8 + 2), 255u * 257);  // red of colour 1
  EXPECT_EQ(U16(bytes, 8 + 4), 0u);          // colours beyond the bitmap's table are black
  EXPECT_EQ(Directory(bytes)[3], TEntryValues(258, 3, 1, 8));
}

TEST(TiffWriterTest, RelativeOffsetsWhenTheStreamDoesNotStartAtZero) {
  const auto bitmap = PatternBitmap(3, 2, pf24bit);
  TMemoryStream stream;
  stream.WriteBuffer("abcde", 5);
  WriteGraphicAsTiff(stream, *bitmap);
  const TBytes& bytes = stream.Bytes();
  // Byte equality with a file written at position 0 shows that the stored offsets count from the
  // start of the TIFF, not of the stream.
  EXPECT_EQ(TBytes(bytes.begin() + 5, bytes.end()), TiffBytes(*bitmap));
}

TEST(TiffWriterTest, RefusesAnEmptyBitmapAndLeavesTheTargetAlone) {
  const std::string file = TempPath("empty.tif");
  // The old content makes the order visible: the check for emptiness has to come before the target
  // is opened for writing, or these three bytes would be gone.
  test::WriteFile(file, {1, 2, 3});
  try {
    SaveGraphicAsTiff(file, TBitmap());
    ADD_FAILURE() << "an empty bitmap was written";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "The bitmap is empty");
  }
  EXPECT_EQ(test::ReadFile(file), TBytes({1, 2, 3}));
}

// The file as libtiff and ImageMagick read it back.
class TiffWriterOracleTest : public testing::TestWithParam<TPixelFormat> {};

TEST_P(TiffWriterOracleTest, ToolsReadBackThePixelsAndOurReaderToo) {
  const TPixelFormat format = GetParam();
  const auto pattern = PatternBitmap(17, 9, format);
  const TBitmap& bitmap = *pattern;
  const std::string file = TempPath("written-" + std::to_string(format) + ".tif");
  SaveGraphicAsTiff(file, bitmap);

  // libtiff's only remark is that the 10-character software name carries no terminating 0.
  const std::string remarks = test::Output("tiffinfo -D '" + file + "' 2>&1 >/dev/null");
  EXPECT_EQ(remarks, "TIFFFetchNormalTag: Warning, ASCII value for tag \"Software\" does not end in null byte.\n");

  // Taken from the converted bitmap, so colours lost in reducing the depth do not count as writer
  // errors.
  test::TRgbImage expected = test::ToRgb(bitmap);
  if (format == pf4bit) {  // written 16 pixels wide
    test::TRgbImage cropped{16, expected.Height, {}};
    // Copies the first 16 of 17 pixels per row: for y = 1, bytes 51 up to 99.
    for (int y = 0; y < expected.Height; ++y)
      cropped.Rgb.insert(cropped.Rgb.end(), expected.Rgb.begin() + y * 17 * 3,
                         expected.Rgb.begin() + (y * 17 + 16) * 3);
    expected = cropped;
  }
  EXPECT_EQ(test::FirstDifference(expected, test::DecodeWithImageMagick(file)), "");
  ASSERT_EQ(test::Run("tiff2rgba -c none '" + file + "' '" + file + ".rgba.tif' 2>/dev/null"), 0);
  EXPECT_EQ(test::FirstDifference(expected, test::DecodeWithImageMagick(file + ".rgba.tif")), "");
  TTIFFGraphic reread;
  reread.LoadFromFile(file);
  EXPECT_EQ(test::FirstDifference(expected, test::ToRgb(reread)), "");
}

TEST(TiffConverterTest, ConvertsTiffFilesToTiff) {
  const std::string input = TempPath("convert-in.tiff"), output = TempPath("convert-out.tif");
  ASSERT_EQ(test::Run("convert -size 23x11 gradient:yellow-purple -depth 8 -compress lzw " + input), 0);
  ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " '" + input + "' '" + output + "'"), 0);
  // Finding the software name in the output shows that this writer produced it and the input was
  // not merely copied.
  EXPECT_EQ(test::Output("tiffinfo '" + output + "' 2>/dev/null | grep -c 'Dorel soft'"), "1\n");
  EXPECT_EQ(test::FirstDifference(test::DecodeWithImageMagick(input), test::DecodeWithImageMagick(output)), "");
}

// The 15 and 16-bit formats are tested only through this list.
INSTANTIATE_TEST_SUITE_P(Depths, TiffWriterOracleTest,
                         testing::Values(pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit));

}  // namespace
}  // namespace kolbrix::formats
