// PNG pictures read row by row and bitmaps written row by row: the rows are those of the whole
// picture, the BMP file is the one the whole picture writes, and errors are the whole read's.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/BmpCodec.h"
#include "formats/core/BmpFormat.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "formats/png/PngCodec.h"
#include "formats/png/PngFormat.h"
#include "formats/png/PngTestSupport.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using test::ReadFile;
using test::TempPath;
using TChunks = std::vector<test::TRawChunk>;

// Colour rows with a filter byte, of width x height pixels of channels samples; alpha runs through
// every value, transparent and opaque included.
std::vector<uint8_t> Rows(uint32_t width, uint32_t height, int channels) {
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < height; ++y) {
    rows.push_back(static_cast<uint8_t>(y % 5));  // every filter type
    for (uint32_t x = 0; x < width; ++x) {
      rows.insert(rows.end(), {uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t(x ^ y)});
      if (channels == 4) rows.push_back(static_cast<uint8_t>(x + 2 * y));
    }
  }
  return rows;
}

// A file of our own making, its image data in IDAT chunks of at most 65535 bytes, with extra
// chunks before the image data and after it.
std::string BuiltPng(const std::string& name, uint32_t width, uint32_t height, int channels, const TChunks& before = {},
                     const TChunks& after = {}) {
  const std::vector<uint8_t> compressed = test::Deflate(Rows(width, height, channels), 6);
  TChunks chunks = {{"IHDR", test::IhdrData(width, height, 8, channels == 4 ? 6 : 2)}};
  chunks.insert(chunks.end(), before.begin(), before.end());
  for (size_t at = 0; at < compressed.size(); at += 65535)
    chunks.push_back({"IDAT",
                      {compressed.begin() + static_cast<ptrdiff_t>(at),
                       compressed.begin() + static_cast<ptrdiff_t>(std::min(compressed.size(), at + 65535))}});
  chunks.insert(chunks.end(), after.begin(), after.end());
  chunks.push_back({"IEND", {}});
  const std::string file = TempPath(name);
  test::WriteFile(file, test::BuildPng(chunks));
  return file;
}

std::string RoseFile(const std::string& options, const std::string& name) {
  const std::string file = TempPath(name);
  if (test::Run("/usr/bin/convert rose: -resize 37x21! " + options + "'" + file + "'") != 0)
    throw std::runtime_error("cannot make " + name);
  return file;
}

const TChunks kText = {{"tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'}}};
const TChunks kGamma = {{"gAMA", {0, 0, 0x9C, 0x40}}};  // 0.4

struct TPngRowCase {
  const char* Name;
  std::function<std::string()> File;
  bool ByRows;
};

const TPngRowCase kPngCases[] = {
    {"colour, text after the data", [] { return BuiltPng("rgb.png", 37, 21, 3, {}, kText); }, true},
    {"alpha", [] { return BuiltPng("rgba.png", 37, 21, 4); }, true},
    {"gamma", [] { return BuiltPng("gamma.png", 37, 21, 4, kGamma); }, true},
    // inflated on a thread of its own
    {"large alpha", [] { return BuiltPng("large.png", 700, 400, 4, kText, kText); }, true},
    {"ImageMagick's colour", [] { return RoseFile("PNG24:", "magick24.png"); }, true},
    {"ImageMagick's alpha", [] { return RoseFile("-alpha set -channel A -fx 'i/w' PNG32:", "magick32.png"); }, true},
    {"gamma after the data", [] { return BuiltPng("late-gamma.png", 37, 21, 3, {}, kGamma); }, false},
    {"eXIf orientation",
     [] {
       return BuiltPng("exif.png", 37, 21, 3, {}, {{"eXIf", {'M', 'M', 0, 42}}});
     },
     false},
    {"palette", [] { return RoseFile("PNG8:", "palette.png"); }, false},
    {"grey", [] { return RoseFile("-colorspace Gray -define png:color-type=0 PNG:", "grey.png"); }, false},
    {"16 bits", [] { return RoseFile("PNG48:", "deep.png"); }, false},
    {"interlaced", [] { return RoseFile("-interlace PNG PNG24:", "interlaced.png"); }, false},
    {"colour key",
     [] {
       return BuiltPng("key.png", 37, 21, 3, {{"tRNS", {0, 1, 0, 2, 0, 3}}});
     },
     false},
};

std::unique_ptr<TBitmap> WholePicture(const std::string& file) {
  TPicture whole;
  whole.LoadFromFile(file);
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->Assign(*whole.Graphic());
  return bitmap;
}

// Reading by rows gives the bitmap of the whole picture, and writing the rows gives the BMP file
// of that bitmap, byte for byte.
TEST(PngRows, GiveTheBitmapOfTheWholePicture) {
  RegisterFileFormats();
  for (const TPngRowCase& c : kPngCases) {
    SCOPED_TRACE(c.Name);
    const std::string file = c.File();
    const std::unique_ptr<TBitmap> whole = WholePicture(file);
    const TBitmap& bitmap = *whole;
    TFileStream stream(file, fmOpenRead);
    const std::unique_ptr<TRowReader> rows = PngFormat().OpenRows(stream, DefaultReadContext());
    ASSERT_EQ(rows != nullptr, c.ByRows);
    if (!rows) continue;
    ASSERT_EQ(rows->Width(), bitmap.Width());
    ASSERT_EQ(rows->Height(), bitmap.Height());
    ASSERT_EQ(rows->PixelFormat(), pf24bit);
    BmpFormat().Write(bitmap, TempPath("whole.bmp"), {}, DefaultWriteContext());
    BmpFormat().WriteRows(*rows, TempPath("rows.bmp"), {}, DefaultWriteContext());
    EXPECT_EQ(ReadFile(TempPath("rows.bmp")), ReadFile(TempPath("whole.bmp")));
  }
}

// Rows of a stored picture, one by one.
class TBitmapRows : public TRowReader {
 public:
  explicit TBitmapRows(const TBitmap& bitmap) : bitmap_(bitmap) {
    SetShape(bitmap.Width(), bitmap.Height(), bitmap.PixelFormat(), bitmap.GetPalette(), UINT64_MAX);
  }
  void ReadRow(uint8_t* row) override { std::memcpy(row, bitmap_.ScanLine(next_++), size_t(BytesPerRow())); }

 private:
  const TBitmap& bitmap_;
  int next_ = 0;
};

// A stream written from start to end, as a pipe is.
class TForwardStream : public TMemoryStream {
 public:
  int64_t Seek(int64_t, TSeekOrigin) override { throw EReadError(); }
};

TEST(BmpRows, WriteTheBytesOfTheWholeBitmapInEveryPixelFormat) {
  RegisterFileFormats();
  for (const char* options : {"-monochrome bmp3:", "-colors 16 -type Palette bmp3:", "-type Palette bmp3:", "bmp3:",
                              "-define bmp:subtype=RGB565 bmp:", "-alpha on -define bmp:format=bmp4 bmp:"}) {
    SCOPED_TRACE(options);
    TBitmap bitmap;
    bitmap.LoadFromFile(RoseFile(options, "source.bmp"));
    // strips of one row and of many: widths of 1 to 3 bytes a pixel
    for (const int width : {37, 20000}) {
      TBitmap picture(width, 21, bitmap.PixelFormat());
      if (!bitmap.GetPalette().empty()) picture.SetPalette(bitmap.GetPalette());
      for (int y = 0; y < 21; ++y)
        for (int b = 0; b < picture.BytesPerScanLine(); ++b)
          picture.ScanLine(y)[b] = bitmap.ScanLine(y)[b % bitmap.BytesPerScanLine()];
      TMemoryStream whole, byRows;
      TForwardStream forward;
      WriteBmp(picture, whole);
      TBitmapRows rows(picture), again(picture);
      WriteBmpRows(rows, byRows);
      WriteBmpRows(again, forward);
      EXPECT_EQ(byRows.Bytes(), whole.Bytes()) << width;
      EXPECT_EQ(forward.Bytes(), whole.Bytes()) << width;
    }
  }
}

// A file the rows fail in: the row that meets the damage raises what the whole read raises, and
// the target stays as it was.
TEST(PngRows, FailAsTheWholeReadFails) {
  RegisterFileFormats();
  for (const uint32_t height : {21u, 400u}) {
    SCOPED_TRACE(height);
    std::vector<uint8_t> bytes = ReadFile(BuiltPng("damaged.png", 700, height, 4));
    bytes[bytes.size() - 12 - 1] ^= 0x55;  // the CRC of the last IDAT chunk
    const std::string file = TempPath("damaged.png");
    test::WriteFile(file, bytes);
    TPicture whole;
    const std::string expected = test::ErrorOf([&] { whole.LoadFromFile(file); });
    ASSERT_EQ(expected, EPngInvalidCRC().Message());

    const std::string target = TempPath("kept.bmp");
    test::WriteFile(target, {'o', 'l', 'd'});
    TFileStream stream(file, fmOpenRead);
    const std::unique_ptr<TRowReader> rows = PngFormat().OpenRows(stream, DefaultReadContext());
    ASSERT_TRUE(rows);
    EXPECT_EQ(test::ErrorOf([&] { BmpFormat().WriteRows(*rows, target, {}, DefaultWriteContext()); }), expected);
    EXPECT_EQ(ReadFile(target), std::vector<uint8_t>({'o', 'l', 'd'}));
  }
}

}  // namespace
}  // namespace kolbrix::formats
