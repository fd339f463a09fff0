// Large PNG pictures convert within little more memory than their own pixels: the reader
// inflates rows straight into the picture, the writer holds a few compressed segments.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "support/MeasuredConversion.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

// The peak memory of the converter run on one file on four processors, in bytes; -1 when it fails.
long ConversionPeakBytes(const std::string& input, const std::string& output) {
  const TMeasuredRun run = RunMeasuredConverter({input, output}, 4);
  return run.Status == 0 ? run.PeakBytes() : -1;
}

void AppendChunk(std::vector<uint8_t>& file, const char* name, const std::vector<uint8_t>& data) {
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(data.size() >> shift));
  const size_t start = file.size();
  file.insert(file.end(), name, name + 4);
  file.insert(file.end(), data.begin(), data.end());
  const uLong crc = crc32(0, file.data() + start, static_cast<uInt>(file.size() - start));
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(crc >> shift));
}

// A picture whose rows differ from the row above by one byte, deflated one by one so that the
// test never holds them: its data justify its size, a few hundred kilobytes for a hundred megabytes
// of pixels.
std::vector<uint8_t> RepetitivePng(uint32_t width, uint32_t height, uint8_t colorType, int channels) {
  std::vector<uint8_t> header;
  for (const uint32_t side : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(side >> shift));
  header.insert(header.end(), {8, colorType, 0, 0, 0});
  std::vector<uint8_t> row(1 + size_t{width} * channels, 0x5A), compressed(1 << 20);
  row[0] = 0;  // no filter
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<uint8_t> data;
  for (uint32_t y = 0; y <= height; ++y) {
    row[1 + (size_t{y} * 7919) % (row.size() - 1)] = static_cast<uint8_t>(y);
    z.next_in = row.data();
    z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
    do {
      z.next_out = compressed.data();
      z.avail_out = static_cast<uInt>(compressed.size());
      deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
      data.insert(data.end(), compressed.data(), compressed.data() + compressed.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::vector<uint8_t> file = {137, 80, 78, 71, 13, 10, 26, 10};
  AppendChunk(file, "IHDR", header);
  AppendChunk(file, "IDAT", data);
  AppendChunk(file, "IEND", {});
  return file;
}

// Beyond what converting a tiny picture takes, each way costs at most 1.3 times the pixels of
// the large picture (the file written to BMP holds them as the picture does).
TEST(PngMemory, LargePicturesConvertWithinTheirPixelsAndAThird) {
  const std::string tinyPng = TempPath("memory-tiny.png");
  const std::string tinyBmp = TempPath("memory-tiny.bmp");
  WriteFile(tinyPng, RepetitivePng(16, 16, 2, 3));
  const long tiny = ConversionPeakBytes(tinyPng, tinyBmp);
  ASSERT_GT(tiny, 0);
  ASSERT_GT(ConversionPeakBytes(tinyBmp, TempPath("memory-tiny-again.png")), 0);

  constexpr uint32_t kSide = 6000;
  const double pixels = double{kSide} * kSide * 3;
  const std::string png = TempPath("memory-large.png");
  const std::string bmp = TempPath("memory-large.bmp");
  WriteFile(png, RepetitivePng(kSide, kSide, 2, 3));
  const long reading = ConversionPeakBytes(png, bmp);
  ASSERT_GT(reading, 0);
  EXPECT_LE(reading - tiny, 1.3 * pixels) << "PNG to BMP";
  const long writing = ConversionPeakBytes(bmp, TempPath("memory-large-again.png"));
  ASSERT_GT(writing, 0);
  EXPECT_LE(writing - tiny, 1.3 * pixels) << "BMP to PNG";
}

// A picture with alpha goes to BMP row by row, composed onto white as it comes: a strip of it is
// held, neither its planes nor the bitmap they make.
TEST(PngMemory, APictureWithAlphaConvertsToBmpInAStrip) {
  const std::string tinyPng = TempPath("memory-tiny-alpha.png");
  WriteFile(tinyPng, RepetitivePng(16, 16, 6, 4));
  const long tiny = ConversionPeakBytes(tinyPng, TempPath("memory-tiny-alpha.bmp"));
  ASSERT_GT(tiny, 0);
  constexpr uint32_t kSide = 6000;
  const std::string png = TempPath("memory-large-alpha.png");
  WriteFile(png, RepetitivePng(kSide, kSide, 6, 4));
  const long reading = ConversionPeakBytes(png, TempPath("memory-large-alpha.bmp"));
  ASSERT_GT(reading, 0);
  EXPECT_LE(reading - tiny, 0.1 * double{kSide} * kSide * 4);
}

}  // namespace
}  // namespace kolbrix::test
