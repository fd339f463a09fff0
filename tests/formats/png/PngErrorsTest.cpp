// Broken and hostile files: each is refused with its exact error class and message, without a
// crash and without memory beyond what the file justifies.

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "formats/core/Bitmap.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngCodec.h"
#include "formats/png/PngTestSupport.h"

namespace kolbrix::formats {
namespace {

using test::TRawChunk;
using TChunks = std::vector<TRawChunk>;

// A row takes 1 filter byte and 5 * 3 colour bytes, so the four rows make 64 bytes. Tests below
// calculate with these sizes.
constexpr uint32_t kWidth = 5;
constexpr uint32_t kHeight = 4;

// Filtered rows of a small colour image (filter byte 0, then red, green, blue).
std::vector<uint8_t> Rows(uint32_t rows = kHeight) {
  // Red follows the column and green the row, which lets a test tell from one pixel where it came
  // from: (4, 3) is (200, 180, 90).
  std::vector<uint8_t> data;
  for (uint32_t y = 0; y < rows; ++y) {
    data.push_back(0);
    for (uint32_t x = 0; x < kWidth; ++x) data.insert(data.end(), {uint8_t(x * 50), uint8_t(y * 60), 90});
  }
  return data;
}

// A valid file whose image data is split over two IDAT chunks.
TChunks ValidChunks() {
  // The cut falls inside the compressed stream, so neither IDAT can be inflated alone. The chunks
  // stand at index 0 for IHDR, 1 and 2 for IDAT and 3 for IEND, and the changes below rely on
  // these positions.
  const std::vector<uint8_t> compressed = test::Deflate(Rows());
  const auto middle = compressed.begin() + static_cast<ptrdiff_t>(compressed.size() / 2);
  return {{"IHDR", test::IhdrData(kWidth, kHeight, 8, 2)},
          {"IDAT", {compressed.begin(), middle}},
          {"IDAT", {middle, compressed.end()}},
          {"IEND", {}}};
}

// The class is kept as a type_info pointer, which stays valid for the whole run, so that the test
// can demand exactly this class.
struct TExpected {
  const std::type_info* Type;
  std::string Message;
};

// Builds the exception without throwing it and takes its text, so the expected message follows the
// class and its arguments instead of being repeated in the table.
template <typename E, typename... Args>
TExpected Expect(Args... args) {
  return {&typeid(E), E(args...).what()};
}

struct TBrokenCase {
  const char* Name;
  // A function rather than the bytes, so a file is built when its case runs. Some cases compress
  // 64 MiB, which should not happen while the table is being initialised.
  std::function<std::vector<uint8_t>()> File;
  TExpected Expected;
};

// The change is made before the chunks are assembled, so lengths and CRCs fit the altered content
// and the case fails for its own reason.
std::vector<uint8_t> WithChunks(const std::function<void(TChunks&)>& change) {
  TChunks chunks = ValidChunks();
  change(chunks);
  return test::BuildPng(chunks);
}

// In IHDR the width is in bytes 0 to 3 and the height in 4 to 7, high byte first; then come depth
// 8, colour type 9, compression 10, filter 11 and interlace 12. Setting byte 1 to 1 turns the
// width 5 into 65541.
std::vector<uint8_t> WithHeader(const std::function<void(std::vector<uint8_t>&)>& change) {
  return WithChunks([&](TChunks& chunks) { change(chunks[0].Data); });
}

// The file with one byte of a chunk's stored CRC changed.
std::vector<uint8_t> WithBadCrc(size_t chunkIndex) {
  std::vector<uint8_t> file = test::BuildPng(ValidChunks());
  size_t at = 8;
  // A chunk is 4 bytes of length, 4 of type, its data and 4 of CRC, hence 12 more than its length.
  // The loop ends just behind the wanted chunk, so the byte before is the last of its CRC. For
  // IHDR with 13 data bytes that is 8 + 25 - 1 = 32.
  for (size_t i = 0; i <= chunkIndex; ++i) at += 12 + test::BigEndian32(&file[at]);
  file[at - 1] ^= 0x55;
  return file;
}

std::vector<uint8_t> WithImageData(const std::vector<uint8_t>& compressed) {
  return WithChunks([&](TChunks& chunks) {
    // The second IDAT is dropped so that the given stream is the whole of the image data.
    chunks.erase(chunks.begin() + 2);
    chunks[1].Data = compressed;
  });
}

std::vector<uint8_t> DeflateWithDictionary() {
  z_stream z{};
  deflateInit(&z, 9);
  const uint8_t dictionary[] = {0, 50, 60, 90, 0, 0, 0};
  // A preset dictionary has to be set before the first call of deflate. The stream then announces
  // it in its header, and inflate stops with Z_NEED_DICT before giving any row.
  deflateSetDictionary(&z, dictionary, sizeof dictionary);
  std::vector<uint8_t> rows = Rows(), out(1024);
  z.next_in = rows.data();
  z.avail_in = static_cast<uInt>(rows.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // The 1024 bytes of room are ample for 64 bytes of rows, so one call finishes the stream.
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

const TBrokenCase kBrokenCases[] = {
    {"bad signature",
     [] {
       auto f = test::BuildPng(ValidChunks());
       f[1] = 'Q';
       return f;
     },
     Expect<EPNGInvalidFileHeader>()},
    {"bad CRC in IHDR", [] { return WithBadCrc(0); }, Expect<EPngInvalidCRC>()},
    {"bad CRC in the first IDAT", [] { return WithBadCrc(1); }, Expect<EPngInvalidCRC>()},
    {"bad CRC in the last IDAT", [] { return WithBadCrc(2); }, Expect<EPngInvalidCRC>()},
    {"IHDR not first", [] { return WithChunks([](TChunks& c) {
                              c.insert(c.begin(), {"tEXt", {'a', 0, 'b'}});
                            }); },
     Expect<EPNGIHDRNotFirst>()},
    {"no IEND", [] { return WithChunks([](TChunks& c) { c.pop_back(); }); }, Expect<EPngUnexpectedEnd>()},
    {"a chunk between two IDAT chunks",
     [] { return WithChunks([](TChunks& c) {
            c.insert(c.begin() + 2, {"tEXt", {'a', 0, 'b'}});
          }); },
     Expect<EPNGMissingMultipleIDAT>()},
    {"unknown critical chunk", [] { return WithChunks([](TChunks& c) {
                                      // A capital first letter marks a chunk as critical, which a
                                      // decoder may not skip when it does not know it.
                                      c.insert(c.begin() + 1, {"CRIT", {1, 2}});
                                    }); },
     Expect<EPNGUnknownCriticalChunk>()},
    {"colour type 1", [] { return WithHeader([](auto& h) { h[9] = 1; }); }, Expect<EPngInvalidIHDR>()},
    {"colour type 9", [] { return WithHeader([](auto& h) { h[9] = 9; }); }, Expect<EPngInvalidIHDR>()},
    {"bit depth 0", [] { return WithHeader([](auto& h) { h[8] = 0; }); }, Expect<EPngInvalidIHDR>()},
    {"bit depth 3", [] { return WithHeader([](auto& h) { h[8] = 3; }); }, Expect<EPngInvalidIHDR>()},
    {"bit depth 99", [] { return WithHeader([](auto& h) { h[8] = 99; }); }, Expect<EPngInvalidIHDR>()},
    {"colour type 2 with depth 4", [] { return WithHeader([](auto& h) { h[8] = 4; }); }, Expect<EPngInvalidIHDR>()},
    {"palette with depth 16", [] { return WithHeader([](auto& h) { h[8] = 16, h[9] = 3; }); },
     Expect<EPngInvalidIHDR>()},
    {"zero width", [] { return WithHeader([](auto& h) { h[0] = h[1] = h[2] = h[3] = 0; }); },
     Expect<EPngInvalidIHDR>()},
    {"short IHDR", [] { return WithHeader([](auto& h) { h.pop_back(); }); }, Expect<EPngInvalidIHDR>()},
    {"width above 65535", [] { return WithHeader([](auto& h) { h[1] = 1; }); }, Expect<EPNGSizeExceeds>()},
    {"compression 1", [] { return WithHeader([](auto& h) { h[10] = 1; }); }, Expect<EPNGUnknownCompression>()},
    {"interlace 2", [] { return WithHeader([](auto& h) { h[12] = 2; }); }, Expect<EPNGUnknownInterlace>()},
    {"palette of 10 bytes",
     [] { return WithChunks([](TChunks& c) {
            // Palette entries take three bytes each, and 10 is not a multiple of 3.
            c.insert(c.begin() + 1, {"PLTE", std::vector<uint8_t>(10)});
          }); },
     Expect<EPNGInvalidPalette>()},
    {"tRNS of 257 bytes",
     [] { return WithChunks([](TChunks& c) {
            // A palette has at most 256 entries, so 257 transparency values are one too many.
            c.insert(c.begin() + 1, {"tRNS", std::vector<uint8_t>(257)});
          }); },
     Expect<EPNGInvalidPalette>()},
    {"no IDAT", [] { return WithChunks([](TChunks& c) { c.erase(c.begin() + 1, c.begin() + 3); }); },
     Expect<EPNGNoImageData>()},
    {"image data ending before the last row", [] { return WithImageData(test::Deflate(Rows(3))); },
     Expect<EPNGZLIBError>(Z_STREAM_END)},
    {"image data asking for a dictionary", [] { return WithImageData(DeflateWithDictionary()); },
     Expect<EPNGZLIBError>(Z_NEED_DICT)},
    {"damaged image data",
     [] {
       // 78 9C is a valid zlib header. The FF after it asks for block type 3, which deflate does
       // not define, so the error arises in the data and not in the header.
       return WithImageData({0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF});
     },
     Expect<EPNGZLIBError>(Z_DATA_ERROR)},
    {"declared size far beyond the file",
     [] { return WithHeader([](auto& h) { h = test::IhdrData(65535, 65535, 16, 6); }); }, Expect<EPngUnexpectedEnd>()},
    {"image data inflating far beyond the image",
     [] {
       std::vector<uint8_t> rows = Rows();
       // The rows need 64 bytes; 64 MiB of zeros follow them and compress to very little.
       rows.resize(rows.size() + (64u << 20), 0);
       return WithImageData(test::Deflate(rows));
     },
     Expect<EPNGDecompressionBomb>()},
    {"zTXt inflating far beyond any text",
     [] {
       // A zTXt chunk holds the keyword, a zero that ends it, the compression method 0 and then
       // the compressed text.
       std::vector<uint8_t> text = {'b', 'o', 'm', 'b', 0, 0};
       const std::vector<uint8_t> compressed = test::Deflate(std::vector<uint8_t>(64u << 20, 'z'));
       text.insert(text.end(), compressed.begin(), compressed.end());
       return WithChunks([&](TChunks& c) { c.insert(c.begin() + 1, {"zTXt", text}); });
     },
     Expect<EPNGDecompressionBomb>()},
};

class PngBrokenFileTest : public testing::TestWithParam<TBrokenCase> {};

TEST_P(PngBrokenFileTest, RaisesItsErrorClassAndMessage) {
  const TBrokenCase& c = GetParam();
  try {
    test::LoadPng(c.File());
    FAIL() << "no error";
  } catch (const Exception& e) {
    // typeid of the reference gives the class really thrown, so a base class or a derived one does
    // not pass.
    EXPECT_EQ(typeid(e), *c.Expected.Type) << typeid(e).name();
    EXPECT_EQ(e.Message(), c.Expected.Message);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PngBrokenFileTest, testing::ValuesIn(kBrokenCases), [](const auto& info) {
  std::string name = info.param.Name;
  // Test names may hold letters, digits and underscores. The cast is needed because isalnum is
  // undefined for negative char values.
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

TEST(PngErrors, MessagesOfZlibCodes) {
  EXPECT_EQ(EPNGZLIBError(Z_DATA_ERROR).Message(),
            "Could not decompress the image because it contains invalid compressed data.\r\n Description: data "
            "error (-3)");
  EXPECT_EQ(EPNGZLIBError::CodeText(Z_NEED_DICT), "need dictionary (2)");
  EXPECT_EQ(EPNGZLIBError::CodeText(Z_VERSION_ERROR), "incompatible version (-6)");
}

TEST(PngErrors, WhatWasReadBeforeAnErrorStays) {
  TPNGObject png;
  TMemoryStream stream(WithChunks([](TChunks& c) { c.pop_back(); }));
  EXPECT_THROW(png.LoadFromStream(stream), EPngUnexpectedEnd);
  // Three chunks were read before the end, IHDR and two IDAT, but the list holds two: the image
  // data count as one entry.
  ASSERT_EQ(png.Chunks().size(), 2u);
  EXPECT_EQ(png.Width(), 5);
  EXPECT_EQ(png.GetPixel(4, 3), RGB(200, 180, 90));

  // image data cut after two and a half rows: the two rows are in the image
  std::vector<uint8_t> cut = test::Deflate(Rows(), 0);
  // Level 0 stores the rows uncompressed, so the cut can be calculated: 2 bytes of zlib header, 5
  // of block header, two rows of 16 bytes and 8 bytes of the third row, 47 together.
  cut.resize(2 + 5 + 16 * 2 + 8);
  TPNGObject partly;
  TMemoryStream cutStream(WithImageData(cut));
  EXPECT_THROW(partly.LoadFromStream(cutStream), EPNGMissingMultipleIDAT);
  EXPECT_EQ(partly.GetPixel(4, 1), RGB(200, 60, 90));
  // The third row had arrived by half. None of it is shown, and the row stays black.
  EXPECT_EQ(partly.GetPixel(4, 2), RGB(0, 0, 0));
}

// Image data that hold more than the rows still give the whole image.
TEST(PngErrors, WhatFollowsTheLastRowCostsNoPixel) {
  const std::vector<uint8_t> compressed = test::Deflate(Rows());
  std::vector<uint8_t> rowsAndMore = Rows();
  // The surplus of 5000 bytes is tolerated, unlike the 64 MiB of the table above, which are
  // refused as a decompression bomb.
  rowsAndMore.resize(rowsAndMore.size() + 5000, 7);
  std::vector<uint8_t> trailing = compressed;
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
  const std::pair<const char*, std::vector<uint8_t>> kFiles[] = {
      {"more data than rows", WithImageData(test::Deflate(rowsAndMore))},
      {"bytes after the stream", WithImageData(trailing)},
      {"an empty IDAT between two", WithChunks([](TChunks& c) {
         c.insert(c.begin() + 2, {"IDAT", {}});
       })},
  };
  for (const auto& [name, file] : kFiles) {
    std::unique_ptr<TPNGObject> png;
    ASSERT_NO_THROW(png = test::LoadPng(file)) << name;
    EXPECT_EQ(png->GetPixel(4, 3), RGB(200, 180, 90)) << name;
    EXPECT_EQ(png->GetPixel(1, 0), RGB(50, 0, 90)) << name;
  }
}

TEST(PngErrors, AnImageAboveTheBitmapLimitIsRefusedBeforeItIsMade) {
  // The picture needs 2000 * 2000 * 3 = 12,000,000 bytes against a limit of 1,048,576. The file
  // itself is complete and valid, so the limit is the one reason to refuse it.
  std::vector<uint8_t> rows(size_t{2000} * (2000 * 3 + 1), 0);
  const std::vector<uint8_t> file =
      test::BuildPng({{"IHDR", test::IhdrData(2000, 2000, 8, 2)}, {"IDAT", test::Deflate(rows)}, {"IEND", {}}});
  EXPECT_THROW(test::LoadPng(file, {.PixelBufferLimit = 1 << 20}), Exception);
}

TEST(PngErrors, ATextBeyondTheReadsCapIsRefused) {
  std::vector<uint8_t> text = {'n', 'o', 't', 'e', 0, 0};
  const std::vector<uint8_t> compressed = test::Deflate(std::vector<uint8_t>(100000, 'z'));
  text.insert(text.end(), compressed.begin(), compressed.end());
  const std::vector<uint8_t> file = WithChunks([&](TChunks& c) { c.insert(c.begin() + 1, {"zTXt", text}); });
  EXPECT_THROW(test::LoadPng(file, {.TextChunkLimit = 65536}), EPNGDecompressionBomb);
  // The same file loads under the default limit, which shows that the refusal above comes from the
  // cap of 65536 on a text of 100000 bytes.
  EXPECT_NO_THROW(test::LoadPng(file));
}

// Small files of several layouts, made by this program's writer.
std::vector<std::vector<uint8_t>> SmallFiles() {
  std::vector<std::vector<uint8_t>> files = {test::BuildPng(ValidChunks())};
  TBitmap bitmap(11, 7, pf4bit);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 11; ++x) bitmap.SetPixelColor(x, y, PaletteColor(SystemPalette16()[(x + y) % 16]));
  bitmap.SetTransparentColor(PaletteColor(SystemPalette16()[3]));
  bitmap.SetTransparent(true);
  TPNGObject png;
  png.Assign(bitmap);
  png.SetInterlaceKind(imAdam7);
  TChunks chunks = test::ParseChunks(test::SavePng(png));
  // IEND has to stay last, so the text goes in just before it. The second file thus joins a 4-bit
  // palette, a transparent colour, Adam7 interlacing and a text chunk.
  chunks.insert(chunks.end() - 1, {"tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'}});
  files.push_back(test::BuildPng(chunks));
  return files;
}

TEST(PngErrors, EveryPrefixOfAFileIsRefused) {
  for (const std::vector<uint8_t>& file : SmallFiles()) {
    // The whole file must load first, or the prefixes might be refused for some other fault. The
    // longest prefix lacks just the last byte of the CRC of IEND.
    ASSERT_NO_THROW(test::LoadPng(file));
    for (size_t length = 0; length < file.size(); ++length) {
      const std::vector<uint8_t> prefix(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
      EXPECT_THROW(test::LoadPng(prefix), Exception) << "prefix of " << length << " bytes";
    }
  }
}

// Image data large enough to be inflated ahead of the rows on a thread of their own: whatever
// goes wrong midway is told as for a small image, the rows before it stay, and nothing waits.
class PngLargeImageData : public testing::Test {
 protected:
  static constexpr uint32_t kWide = 800, kTall = 500;

  // The rows come to 500 * (1 + 800 * 3) = 1,200,500 bytes. Expected repeats the colour formula
  // used here, so the two have to be changed together.
  static std::vector<uint8_t> LargeRows() {
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < kTall; ++y) {
      rows.push_back(0);
      for (uint32_t x = 0; x < kWide; ++x)
        rows.insert(rows.end(), {uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t(x ^ y)});
    }
    return rows;
  }

  // The file with the compressed data in IDAT chunks of 65535 bytes, changed first by change.
  static std::vector<uint8_t> File(const std::function<void(std::vector<uint8_t>&)>& change = {}) {
    std::vector<uint8_t> compressed = test::Deflate(LargeRows(), 6);
    if (change) change(compressed);
    TChunks chunks = {{"IHDR", test::IhdrData(kWide, kTall, 8, 2)}};
    for (size_t at = 0; at < compressed.size(); at += 65535)
      chunks.push_back({"IDAT",
                        {compressed.begin() + static_cast<ptrdiff_t>(at),
                         compressed.begin() + static_cast<ptrdiff_t>(std::min(compressed.size(), at + 65535))}});
    chunks.push_back({"IEND", {}});
    return test::BuildPng(chunks);
  }

  static TColor Expected(uint32_t x, uint32_t y) { return RGB(uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t(x ^ y)); }
};

TEST_F(PngLargeImageData, DecodeWhole) {
  const auto png = test::LoadPng(File());
  // Three corners and a point in the middle, so that a row shifted or lost along the way is
  // noticed without comparing 400,000 pixels.
  for (const auto& [x, y] : {std::pair{0u, 0u}, {799u, 0u}, {413u, 250u}, {799u, 499u}})
    EXPECT_EQ(png->GetPixel(int(x), int(y)), Expected(x, y)) << x << "," << y;
}

TEST_F(PngLargeImageData, FailuresMidwayKeepTheRowsBeforeThem) {
  // the first half of the rows, then a block of a type that does not exist
  const auto damage = [](std::vector<uint8_t>& data) {
    const std::vector<uint8_t> rows = LargeRows();
    z_stream z{};
    deflateInit(&z, 6);
    data.assign(rows.size(), 0);
    z.next_in = const_cast<uint8_t*>(rows.data());
    // Half of the bytes is 600,250, which is exactly 250 rows of 2401 bytes.
    z.avail_in = static_cast<uInt>(rows.size() / 2);
    z.next_out = data.data();
    z.avail_out = static_cast<uInt>(data.size());
    // The full flush writes out everything taken in so far and ends on a byte boundary without
    // closing the stream. The FF bytes added below are therefore read as the start of the next
    // block, and its type 3 is invalid.
    deflate(&z, Z_FULL_FLUSH);
    data.resize(data.size() - z.avail_out);
    deflateEnd(&z);
    data.insert(data.end(), 64, 0xFF);
  };
  const std::vector<uint8_t> damaged = File(damage);
  const struct {
    const char* Name;
    std::vector<uint8_t> File;
    TExpected Expected;
  } kCases[] = {
      {"data cut in half", File([](auto& data) { data.resize(data.size() / 2); }), Expect<EPNGMissingMultipleIDAT>()},
      {"damaged data", damaged, Expect<EPNGZLIBError>(Z_DATA_ERROR)},
      {"bad CRC in a middle IDAT",
       [&] {
         std::vector<uint8_t> file = File();
         size_t at = 8;
         // Walks over the first half of the chunks as WithBadCrc does, which leaves the position
         // behind one of the IDAT chunks in the middle. The byte before it belongs to that chunk's
         // CRC.
         for (size_t i = 0; i < test::ParseChunks(file).size() / 2; ++i) at += 12 + test::BigEndian32(&file[at]);
         file[at - 1] ^= 0x55;
         return file;
       }(),
       Expect<EPngInvalidCRC>()},
      {"file cut in a middle IDAT",
       [&] {
         std::vector<uint8_t> file = File();
         file.resize(file.size() / 2);
         return file;
       }(),
       Expect<EPngUnexpectedEnd>()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TPNGObject png;
    TMemoryStream stream(c.File);
    try {
      png.LoadFromStream(stream);
      // ADD_FAILURE does not leave the function, so the pixels are still checked and the remaining
      // cases still run.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(typeid(e), *c.Expected.Type) << typeid(e).name();
      EXPECT_EQ(e.Message(), c.Expected.Message);
    }
    ASSERT_EQ(png.Width(), int(kWide));
    // Row 3 lies well before each fault and must be kept. The last pixel would be (204, 217, 236)
    // in a whole image, so black shows that decoding never got there.
    EXPECT_EQ(png.GetPixel(5, 3), Expected(5, 3));
    EXPECT_EQ(png.GetPixel(799, 499), RGB(0, 0, 0));
  }
}

}  // namespace
}  // namespace kolbrix::formats
