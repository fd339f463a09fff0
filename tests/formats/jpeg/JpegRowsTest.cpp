#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/BmpFormat.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "formats/jpeg/JpegFormat.h"
#include "formats/raster/PortableMapReader.h"
#include "formats/raster/RasterFormats.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using test::ReadFile;
using test::TempPath;

// ImageMagick's rose cut to 37 x 21: rows padded to 4 bytes and a last strip of 5 rows.
constexpr const char* kRose = "/usr/bin/convert rose: -resize 37x21! ";

// A bottom-up 24-bit BMP file turned into the same picture stored from the top.
std::string TopDownCopy(const std::string& bottomUp) {
  std::vector<uint8_t> bytes = ReadFile(bottomUp);
  uint32_t offset, width;
  int32_t height;
  std::memcpy(&offset, &bytes[10], 4);
  std::memcpy(&width, &bytes[18], 4);
  std::memcpy(&height, &bytes[22], 4);
  const size_t rowBytes = (width * 3 + 3) & ~3u;
  std::vector<uint8_t> flipped(bytes.begin(), bytes.begin() + offset);
  for (int32_t row = height - 1; row >= 0; --row) {
    const auto start = bytes.begin() + offset + static_cast<ptrdiff_t>(row * rowBytes);
    flipped.insert(flipped.end(), start, start + static_cast<ptrdiff_t>(rowBytes));
  }
  const int32_t negative = -height;
  std::memcpy(&flipped[22], &negative, 4);
  const std::string file = bottomUp + ".topdown.bmp";
  test::WriteFile(file, flipped);
  return file;
}

struct TRowCase {
  const char* Name;
  const char* Magick;  // ImageMagick's options and format
  bool ByRows;         // false: only the whole picture is read
};

const TRowCase kCases[] = {
    {"raw.ppm", "-depth 8 ppm:", true},
    {"grey.pgm", "-colorspace Gray pgm:", true},
    {"text.ppm", "-depth 8 -compress none ppm:", true},
    {"wide.ppm", "-depth 16 ppm:", true},
    {"raw.pbm", "-monochrome pbm:", true},
    {"text.pbm", "-monochrome -compress none pbm:", true},
    {"rgb.bmp", "bmp3:", true},
    {"palette.bmp", "-type Palette -compress None bmp3:", true},
    {"mono.bmp", "-monochrome bmp3:", true},
    {"rgb565.bmp", "-define bmp:subtype=RGB565 bmp:", true},
    {"rgb555.bmp", "-define bmp:subtype=RGB555 bmp:", true},
    {"argb4444.bmp", "-alpha on -define bmp:subtype=ARGB4444 bmp:", true},
    {"bgra.bmp", "-alpha on -define bmp:format=bmp4 bmp:", true},
    {"rle.bmp", "-type Palette -compress RLE bmp3:", false},
};

// The rose written by ImageMagick as it writes after options, which end with the format.
std::string RoseFile(const std::string& options, const std::string& name) {
  const std::string file = TempPath(name);
  if (test::Run(kRose + options + "'" + file + "'") != 0) throw std::runtime_error("cannot make " + name);
  return file;
}

const TFormatDescriptor& ReaderOf(const std::string& file) { return *FindFileFormat(ExtensionOf(file)); }

// Reading by rows gives the rows of the whole picture, and writing them gives the JPEG file that
// writing the whole picture does, byte for byte.
TEST(JpegRows, WriteTheFileOfTheWholePicture) {
  RegisterFileFormats();
  std::vector<std::string> inputs;
  std::vector<bool> byRows;
  for (const TRowCase& row : kCases) {
    inputs.push_back(RoseFile(row.Magick, row.Name));
    byRows.push_back(row.ByRows);
  }
  inputs.push_back(TopDownCopy(inputs[6]));
  byRows.push_back(true);

  TWriteOptions options;
  options.Set("quality", 65);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    SCOPED_TRACE(input);
    TPicture whole;
    whole.LoadFromFile(input);
    const TBitmap& bitmap = *dynamic_cast<const TBitmap*>(whole.Graphic());

    TFileStream stream(input, fmOpenRead);
    const std::unique_ptr<TRowReader> rows = ReaderOf(input).OpenRows(stream, DefaultReadContext());
    ASSERT_EQ(rows != nullptr, byRows[i]);
    if (!rows) continue;
    ASSERT_EQ(rows->Width(), bitmap.Width());
    ASSERT_EQ(rows->Height(), bitmap.Height());
    ASSERT_EQ(rows->PixelFormat(), bitmap.PixelFormat());

    JpegFormat().Write(bitmap, TempPath("whole.jpg"), options, DefaultWriteContext());
    JpegFormat().WriteRows(*rows, TempPath("rows.jpg"), options, DefaultWriteContext());
    EXPECT_EQ(ReadFile(TempPath("rows.jpg")), ReadFile(TempPath("whole.jpg")));
  }
}

TEST(JpegRows, ARowReaderKeepsToThePixelLimitAndTheFileSize) {
  RegisterFileFormats();
  const std::string ppm = RoseFile("-depth 8 ppm:", "limit.ppm");
  TReadContext small;
  small.PixelBufferLimit = 37 * 21 * 3;  // rows are padded to 112 bytes
  TFileStream stream(ppm, fmOpenRead);
  TPicture whole;
  EXPECT_EQ(test::ErrorOf([&] { PortableMapFormat().OpenRows(stream, small); }),
            test::ErrorOf([&] { whole.LoadFromFile(ppm, small); }));

  // A header that promises more pixels than the file holds is refused before any row.
  const std::string cut = TempPath("cut.ppm");
  test::WriteFile(cut, {'P', '6', ' ', '9', '0', '0', '0', ' ', '9', '0', '0', '0', ' ', '2', '5', '5', '\n', 1, 2, 3});
  TFileStream cutStream(cut, fmOpenRead);
  EXPECT_EQ(test::ErrorOf([&] { PortableMapFormat().OpenRows(cutStream, DefaultReadContext()); }),
            "PPM: Stream read error.");
}

// A write that fails midway leaves the target as it was and raises the reader's error.
TEST(JpegRows, ARowThatFailsLeavesTheTargetAsItWas) {
  RegisterFileFormats();
  // Text samples: the header's check counts one character per sample, the data end at row 25.
  std::string text = "P3 4 40 255\n";
  for (int i = 0; i < 300; ++i) text += "7 ";
  const std::string input = TempPath("short.ppm");
  test::WriteFile(input, std::vector<uint8_t>(text.begin(), text.end()));
  const std::string target = TempPath("kept.jpg");
  test::WriteFile(target, {'o', 'l', 'd'});

  TFileStream stream(input, fmOpenRead);
  const std::unique_ptr<TRowReader> rows = PortableMapFormat().OpenRows(stream, DefaultReadContext());
  ASSERT_TRUE(rows);
  EXPECT_EQ(test::ErrorOf([&] { JpegFormat().WriteRows(*rows, target, TWriteOptions(), DefaultWriteContext()); }),
            "PPM: Stream read error.");
  EXPECT_EQ(ReadFile(target), std::vector<uint8_t>({'o', 'l', 'd'}));
}

}  // namespace
}  // namespace kolbrix::formats
