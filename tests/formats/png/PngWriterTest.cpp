// Files written from bitmaps: their layout, and how pngcheck, libpng (through ImageMagick) and PIL
// read them back.

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <set>

#include "formats/core/Bitmap.h"
#include "formats/core/Palettes.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngCodec.h"
#include "formats/png/PngTestSupport.h"

namespace kolbrix::formats {
namespace {

using test::TRgbImage;

// Colourful, irregular pixels that compress badly.
void PaintNoise(TBitmap& bitmap) {
  // Palette formats draw their colours from the palette, so that each pixel can be stored exactly
  // and compared after reading back.
  const TPalette palette = bitmap.GetPalette();
  // The fixed seed makes the same picture on every run, which lets tests compare two files byte
  // for byte.
  uint32_t state = 12345;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      // The product wraps modulo 2^32, as unsigned arithmetic may. The low bits of such a
      // generator repeat after short periods, so the colour is taken from bit 8 up and the palette
      // index from bit 16 up.
      state = state * 1103515245 + 12345;
      const TColor color = palette.empty() ? static_cast<TColor>(state >> 8 & 0xFFFFFF)
                                           : PaletteColor(palette[(state >> 16) % palette.size()]);
      bitmap.SetPixelColor(x, y, color);
    }
}

std::unique_ptr<TBitmap> NoiseBitmap(int width, int height, TPixelFormat format = pf24bit) {
  auto bitmap = std::make_unique<TBitmap>(width, height, format);
  PaintNoise(*bitmap);
  return bitmap;
}

// Saves through a fresh TPNGObject, so no setting passes from one call to the next. The configure
// function runs after Assign and before the file is made; an empty one leaves the writer at its
// defaults.
std::vector<uint8_t> Save(const TBitmap& bitmap, const std::function<void(TPNGObject&)>& configure = {}) {
  TPNGObject png;
  png.Assign(bitmap);
  if (configure) configure(png);
  return test::SavePng(png);
}

// The names stay in file order, so that comparing the list checks the order of the chunks as well
// as their presence.
std::vector<std::string> Names(const std::vector<test::TRawChunk>& chunks) {
  std::vector<std::string> names;
  for (const auto& chunk : chunks) names.push_back(chunk.Name);
  return names;
}

TEST(PngWriter, TenByTenBitmapIsHeaderOneIdatAndEndWithSubOnEveryRow) {
  const auto chunks = test::ParseChunks(Save(*NoiseBitmap(10, 10)));
  EXPECT_EQ(Names(chunks), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(chunks[0].Data, test::IhdrData(10, 10, 8, 2, 0));
  // level 7 shows in the zlib header
  EXPECT_EQ(chunks[1].Data[0], 0x78);
  // The top two bits of the second byte hold the level class, and 0xDA has both set, which zlib
  // writes for levels 7 to 9.
  EXPECT_EQ(chunks[1].Data[1], 0xDA);
  // A row is one filter byte and 10 pixels of 3 bytes, so 31 bytes, and the filter byte of row y
  // is at y * 31.
  const std::vector<uint8_t> rows = test::ImageData(chunks, 10 * 31);
  ASSERT_EQ(rows.size(), 10u * 31);
  for (size_t y = 0; y < 10; ++y) EXPECT_EQ(rows[y * 31], 1) << "row " << y;
}

TEST(PngWriter, LargeImageDataIsSplitIntoIdatChunksOfTheLimit) {
  TPNGObject png;
  // A limit of 1000 is raised to 65535. This object is not saved: the file below comes from an
  // object with default settings, so the test also shows that the default limit is 65535.
  png.SetIdatDataLimit(1000);
  EXPECT_EQ(png.IdatDataLimit(), 65535);
  // The rows take 200 * 901 = 180200 bytes before compression, and noise hardly shrinks, so the
  // data need at least three chunks.
  const auto chunks = test::ParseChunks(Save(*NoiseBitmap(300, 200)));
  std::vector<size_t> sizes;
  for (const auto& chunk : chunks)
    if (chunk.Name == "IDAT") sizes.push_back(chunk.Data.size());
  ASSERT_GE(sizes.size(), 3u);
  // Each chunk but the last must be filled to the limit; the last holds the rest and must not be
  // empty.
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 65535u);
  EXPECT_LE(sizes.back(), 65535u);
  EXPECT_GT(sizes.back(), 0u);
}

// At every zlib-style level the image data are about as small as zlib makes them of the same
// rows or smaller (the levels are matched by what they make of many pictures; on one picture
// they may differ a little either way), their header says the level as zlib's does, and zlib
// reads them back.
TEST(PngWriter, EachDeflateLevelWritesAboutAsMuchAsZlibAtThatLevelOrLess) {
  const std::string file = test::TempPath("photo.bmp");
  ASSERT_EQ(test::Run("/usr/bin/convert rose: -resize 800x600! bmp3:" + file), 0);
  TBitmap photo;
  photo.LoadFromFile(file);
  // Each row is 800 pixels of 3 bytes and a filter byte, 2401 bytes, which makes 1440600 for the
  // picture.
  const size_t rowsSize = 600 * (800 * 3 + 1);
  // Level -1 is zlib's own default level, so it is passed to both compressors like the others.
  for (int level = -1; level <= 9; ++level) {
    const auto chunks = test::ParseChunks(Save(photo, [&](TPNGObject& png) { png.SetDeflateLevel(level); }));
    std::vector<uint8_t> compressed;
    for (const auto& chunk : chunks)
      if (chunk.Name == "IDAT") compressed.insert(compressed.end(), chunk.Data.begin(), chunk.Data.end());
    const std::vector<uint8_t> rows = test::ImageData(chunks, rowsSize);
    ASSERT_EQ(rows.size(), rowsSize) << "level " << level;
    // zlib gets the rows the writer has already filtered, so the comparison measures the
    // compression and not the choice of filters.
    const std::vector<uint8_t> byZlib = test::Deflate(rows, level);
    // One per cent is the leeway: where zlib makes 100000 bytes, up to 101000 pass.
    EXPECT_LE(compressed.size(), byZlib.size() * 101 / 100) << "level " << level;
    EXPECT_EQ(compressed[0], byZlib[0]) << "level " << level;
    EXPECT_EQ(compressed[1], byZlib[1]) << "level " << level;
  }
  TPNGObject png;
  png.Assign(photo);
  // The setter is called outside ErrorOf, so it has to accept the level; the error is expected
  // when the file is saved.
  png.SetDeflateLevel(10);
  EXPECT_EQ(test::ErrorOf([&] { test::SavePng(png); }), EPNGZLIBError(Z_STREAM_ERROR).Message());
}

TEST(PngWriter, ChoosesTheFilterThatRepeatsMost) {
  // identical rows: from the second row on, Up leaves nothing but zeros
  TBitmap bitmap(40, 6, pf24bit);
  const auto noise = NoiseBitmap(40, 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 40; ++x) bitmap.SetPixelColor(x, y, noise->GetPixelColor(x, 0));
  // Returns the filter type of each of the 6 rows, of 1 + 40 * 3 = 121 bytes. Reading with at()
  // raises an error if the data did not inflate, where plain indexing would run past an empty
  // vector.
  const auto filterBytes = [&](TFilters filters) {
    const auto chunks = test::ParseChunks(Save(bitmap, [&](TPNGObject& png) { png.SetRowFilters(filters); }));
    const std::vector<uint8_t> rows = test::ImageData(chunks, 6 * 121);
    std::vector<int> bytes;
    for (size_t y = 0; y < 6; ++y) bytes.push_back(rows.at(y * 121));
    return bytes;
  };
  const auto all = filterBytes({TFilter::None, TFilter::Sub, TFilter::Up, TFilter::Average, TFilter::Paeth});
  // Type 2 is Up. Row 0 is left out because it has no row above to repeat, so its best filter
  // depends on the noise.
  for (size_t y = 1; y < all.size(); ++y) EXPECT_EQ(all[y], 2) << "row " << y;
  // With one filter allowed there is nothing to choose, so each row has it, the first included. An
  // empty set means type 0, None.
  EXPECT_EQ(filterBytes({TFilter::Paeth}), std::vector<int>(6, 4));
  EXPECT_EQ(filterBytes({}), std::vector<int>(6, 0));
}

// One picture and the settings to write it with. The bitmap is made by a function, so it is built
// when its test runs and not while the table is initialised; an empty Configure is allowed because
// Save tests for it.
struct TWriteCase {
  const char* Name;
  std::function<std::unique_ptr<TBitmap>()> Bitmap;
  std::function<void(TPNGObject&)> Configure;
};

// Takes the transparent colour from a pixel of the picture, so at least one pixel is transparent.
// The bitmap must be at least 4 by 3 for pixel (3, 2) to exist. Ownership passes through to the
// caller.
std::unique_ptr<TBitmap> Transparent(std::unique_ptr<TBitmap> bitmap) {
  bitmap->SetTransparentColor(bitmap->GetPixelColor(3, 2));
  bitmap->SetTransparent(true);
  return bitmap;
}

const TWriteCase kWriteCases[] = {
    {"24-bit", [] { return NoiseBitmap(37, 23); }, {}},
    {"8-bit", [] { return NoiseBitmap(37, 23, pf8bit); }, {}},
    {"4-bit", [] { return NoiseBitmap(37, 23, pf4bit); }, {}},
    {"1-bit", [] { return NoiseBitmap(37, 23, pf1bit); }, {}},
    {"16-bit 565", [] { return NoiseBitmap(37, 23, pf16bit); }, {}},
    {"24-bit transparent", [] { return Transparent(NoiseBitmap(37, 23)); }, {}},
    {"8-bit transparent", [] { return Transparent(NoiseBitmap(37, 23, pf8bit)); }, {}},
    {"24-bit Adam7", [] { return NoiseBitmap(37, 23); }, [](TPNGObject& p) { p.SetInterlaceKind(imAdam7); }},
    {"4-bit Adam7", [] { return NoiseBitmap(37, 23, pf4bit); }, [](TPNGObject& p) { p.SetInterlaceKind(imAdam7); }},
    {"1-bit Adam7", [] { return NoiseBitmap(37, 23, pf1bit); }, [](TPNGObject& p) { p.SetInterlaceKind(imAdam7); }},
    {"every filter, level 9", [] { return NoiseBitmap(37, 23); },
     [](TPNGObject& p) {
       p.SetRowFilters({TFilter::None, TFilter::Sub, TFilter::Up, TFilter::Average, TFilter::Paeth});
       p.SetDeflateLevel(9);
     }},
    {"Average and Paeth, level 1", [] { return NoiseBitmap(37, 23, pf8bit); },
     [](TPNGObject& p) {
       p.SetRowFilters({TFilter::Average, TFilter::Paeth});
       p.SetDeflateLevel(1);
     }},
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of TWriteCase. It
// prints the case by name in messages instead of as raw bytes.
void PrintTo(const TWriteCase& c, std::ostream* os) { *os << c.Name; }

class PngWriteTest : public testing::TestWithParam<TWriteCase> {};

TEST_P(PngWriteTest, PassesPngcheckAndReadsBackIdentically) {
  const auto source = GetParam().Bitmap();
  const TBitmap& bitmap = *source;
  const std::string file = test::TempPath("written.png");
  test::WriteFile(file, Save(bitmap, GetParam().Configure));
  EXPECT_EQ(test::Run("pngcheck -v '" + file + "' >/dev/null"), 0) << test::Output("pngcheck -v '" + file + "'");

  // The pixels expected are those of a copy with transparency off, so pixels of the transparent
  // colour count with the colour stored for them. Two independent decoders must both give them.
  TBitmap opaque;
  opaque.Assign(bitmap);
  opaque.SetTransparent(false);
  const TRgbImage pixels = test::ToRgb(opaque);
  EXPECT_EQ(test::DecodeWithImageMagick(file), pixels)
      << test::FirstDifference(pixels, test::DecodeWithImageMagick(file));
  EXPECT_EQ(test::DecodeWithPil(file), pixels);

  // the transparent colour leaves the background, for libpng too
  const TColor background = RGB(40, 90, 160);
  // The colour in the command must be the same as background above, since one side is flattened by
  // ImageMagick and the other is drawn by the codec.
  EXPECT_EQ(test::DecodeWithImageMagick(file, "-background 'rgb(40,90,160)' -flatten"),
            test::DrawnOver(bitmap, background));
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, PngWriteTest, testing::ValuesIn(kWriteCases), [](const auto& info) {
  // GoogleTest takes letters, digits and underscores in a test name, so "24-bit Adam7" becomes
  // 24_bit_Adam7. Names in the table must still differ after this, as duplicates are refused.
  std::string name = info.param.Name;
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

TEST(PngWriter, TransparentBitmapsGetTheirTrnsChunk) {
  const auto colour = Transparent(NoiseBitmap(8, 8));
  const TColor key = colour->TransparentColor();
  auto chunks = test::ParseChunks(Save(*colour));
  EXPECT_EQ(Names(chunks), (std::vector<std::string>{"IHDR", "tRNS", "IDAT", "IEND"}));
  // A colour key is stored as three 16-bit samples, high byte first; with 8 bits a sample the high
  // byte is 0.
  EXPECT_EQ(chunks[1].Data, (std::vector<uint8_t>{0, GetRValue(key), 0, GetGValue(key), 0, GetBValue(key)}));

  const auto indexed = Transparent(NoiseBitmap(8, 8, pf8bit));
  const TPalette palette = indexed->GetPalette();
  // An indexed picture has its transparency by palette entry, so the colour is first turned into
  // the index k that the writer is expected to mark.
  const size_t k = static_cast<size_t>(NearestPaletteIndex(palette, indexed->TransparentColor()));
  chunks = test::ParseChunks(Save(*indexed));
  EXPECT_EQ(Names(chunks), (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
  EXPECT_EQ(chunks[1].Data.size(), 256u * 3);
  // The alpha list ends at entry k, because entries beyond its end count as opaque. For k = 5 it
  // is five times 255 and then 0.
  std::vector<uint8_t> alpha(k + 1, 255);
  alpha[k] = 0;
  EXPECT_EQ(chunks[2].Data, alpha);
}

// Smooth shading under grain, over several of the writer's segments.
// Size of the rows deflated whole by zlib at a level, as libpng deflates filtered rows.
size_t ZlibAsPngWritersUseIt(const std::vector<uint8_t>& rows, int level) {
  // Zeroed fields make zlib use its own allocation functions.
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_FILTERED);
  // The bound depends on the settings, so it is asked for after deflateInit2. With this much room
  // a single call with Z_FINISH completes the stream.
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(rows.size())));
  z.next_in = const_cast<uint8_t*>(rows.data());
  z.avail_in = static_cast<uInt>(rows.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  deflateEnd(&z);
  // deflateEnd frees the inner state but leaves total_out as it was, so the size can still be read
  // here.
  return z.total_out;
}

std::unique_ptr<TBitmap> ShadedBitmap(int width, int height) {
  auto bitmap = std::make_unique<TBitmap>(width, height, pf24bit);
  uint32_t state = 7;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < 3 * width; ++x) {
      state = state * 1103515245 + 12345;
      // x counts bytes, not pixels, so x % 3 is the channel and sets the three apart by 40. The
      // top two bits of the state add a grain of 0 to 3. Byte 14 of row 6 gets 2 + 2 + 80 = 84 and
      // so ends between 84 and 87.
      row[x] = static_cast<uint8_t>((x / 7 + y / 3 + (x % 3) * 40 + (state >> 30)) & 0xFF);
    }
  }
  return bitmap;
}

// A large picture is compressed in segments, on every thread it may use: the segments join into
// one zlib stream that zlib, pngcheck, libpng and PIL read, the same bytes whatever the number
// of threads, and no larger than the rows deflated whole.
TEST(PngWriter, SegmentsOnSeveralThreadsJoinIntoOneStream) {
  const auto bitmap = ShadedBitmap(1500, 900);
  const TRgbImage pixels = test::ToRgb(*bitmap);
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "Adam7" : "not interlaced");
    const auto save = [&](int threads) {
      return Save(*bitmap, [&](TPNGObject& png) {
        png.SetThreads(threads);
        if (interlaced) png.SetInterlaceKind(imAdam7);
      });
    };
    // The file made on one thread is the reference: the others must equal it byte for byte, so the
    // checks by outside decoders below need to run on this one alone.
    const std::vector<uint8_t> oneThread = save(1);
    for (const int threads : {2, 5, 0}) EXPECT_EQ(save(threads), oneThread) << threads << " threads";

    const std::string file = test::TempPath("segments.png");
    test::WriteFile(file, oneThread);
    EXPECT_EQ(test::Run("pngcheck -q '" + file + "' >/dev/null"), 0) << test::Output("pngcheck -v '" + file + "'");
    EXPECT_EQ(test::DecodeWithImageMagick(file), pixels);
    EXPECT_EQ(test::DecodeWithPil(file), pixels);
    // Adam7 stores seven passes with rows of their own widths, so the size computed below from
    // full rows does not fit it.
    if (interlaced) continue;

    const auto chunks = test::ParseChunks(oneThread);
    const std::vector<uint8_t> rows = test::ImageData(chunks, 900 * (1500 * 3 + 1));
    ASSERT_EQ(rows.size(), 900u * (1500 * 3 + 1));
    size_t compressed = 0;
    // The data lengths alone are added up, as the 12 bytes around each chunk's data are no part of
    // the zlib stream.
    for (const auto& chunk : chunks)
      if (chunk.Name == "IDAT") compressed += chunk.Data.size();
    // Save sets no level here, so zlib is run at 7, the writer's default. The comparison has no
    // leeway, unlike the one for the photograph at every level.
    EXPECT_LE(compressed, ZlibAsPngWritersUseIt(rows, 7));
  }
}

// A screen: flat windows with strokes of text on a gradient; and a photograph whose grain hardly
// deflates: the two kinds of picture libdeflate's usual level writes larger than zlib.
std::unique_ptr<TBitmap> ScreenOrGrain(bool screen) {
  auto bitmap = std::make_unique<TBitmap>(1600, 1000, pf24bit);
  uint32_t state = 99;
  for (int y = 0; y < 1000; ++y) {
    uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < 1600; ++x, row += 3) {
      state = state * 1103515245 + 12345;
      // The window covers columns 101 to 1199 and rows 81 to 899; outside it the gradient shows.
      const bool window = x > 100 && x < 1200 && y > 80 && y < 900;
      // Strokes fill the first 12 of every 20 rows, like lines of text with gaps, and 2 of every
      // 11 columns. The 13 for each line shifts the pattern, so lines differ. At x = 104, y = 100
      // the sum is 728 + 65 = 793, which leaves 1, so the pixel is a stroke.
      const bool stroke = window && y % 20 < 12 && (x * 7 + y / 20 * 13) % 11 < 2;
      // The gradient reaches at most 60 + 124 + 60 = 244 and fits a byte. The grain is 6 bits wide
      // in the first channel, 5 in the second and 4 in the third, and its sum may pass 255, where
      // the cast wraps it round.
      for (int c = 0; c < 3; ++c)
        row[c] = screen ? static_cast<uint8_t>(stroke   ? 20
                                               : window ? 240
                                                        : 60 + y / 8 + c * 30)
                        : static_cast<uint8_t>(x / 9 + y / 7 + c * 50 + (state >> (26 + c)));
    }
  }
  return bitmap;
}

TEST(PngWriter, ScreensAndGrainyPhotographsAreNoLargerThanZlibMakesThem) {
  for (const bool screen : {true, false}) {
    SCOPED_TRACE(screen ? "screen" : "grain");
    const auto bitmap = ScreenOrGrain(screen);
    for (const int level : {6, 7}) {
      const auto save = [&](int threads) {
        return Save(*bitmap, [&](TPNGObject& png) {
          png.SetDeflateLevel(level);
          png.SetThreads(threads);
        });
      };
      const std::vector<uint8_t> file = save(0);
      // The thread setting must not change the file, so the size measured below holds for both.
      EXPECT_EQ(save(1), file) << "level " << level;
      const auto chunks = test::ParseChunks(file);
      size_t compressed = 0;
      for (const auto& chunk : chunks)
        if (chunk.Name == "IDAT") compressed += chunk.Data.size();
      const std::vector<uint8_t> rows = test::ImageData(chunks, 1000 * (1600 * 3 + 1));
      ASSERT_EQ(rows.size(), 1000u * (1600 * 3 + 1));
      // zlib deflates the writer's own filtered rows at the same level, and the writer may not
      // need a single byte more.
      EXPECT_LE(compressed, ZlibAsPngWritersUseIt(rows, level)) << "level " << level;
    }
  }
}

TEST(PngWriter, ConverterWritesAndReadsPng) {
  const std::string bmp = test::TempPath("convert-source.bmp");
  const std::string png = test::TempPath("convert.png");
  const std::string back = test::TempPath("convert-back.bmp");
  const auto source = NoiseBitmap(21, 13);
  const TBitmap& bitmap = *source;
  bitmap.SaveToFile(bmp);
  // KOLBRIX_CONVERT is a macro holding the path of the converter, which runs as a separate process
  // here. ASSERT stops the test if it fails, since the later steps read the file it writes.
  ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " '" + bmp + "' '" + png + "'"), 0);
  EXPECT_EQ(test::Run("pngcheck -q '" + png + "'"), 0);
  EXPECT_EQ(test::DecodeWithImageMagick(png), test::ToRgb(bitmap));
  ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " '" + png + "' '" + back + "'"), 0);
  // Both the PNG and the bitmap made from it are compared with the source by an outside decoder,
  // so a mistake that writing and reading share cannot cancel itself out.
  EXPECT_EQ(test::DecodeWithImageMagick(back), test::ToRgb(bitmap));
}

// --png-filter chooses the filter of every row: one type, or 5 for Up or Paeth in each row.
TEST(PngWriter, TheConvertersRowFilterSettingChoosesEachRowsFilter) {
  const auto bitmap = ShadedBitmap(64, 40);
  const std::string bmp = test::TempPath("filters.bmp");
  bitmap->SaveToFile(bmp);
  // Each setting is paired with the filter types its rows may have. For 5 the choice is free
  // between Up (2) and Paeth (4), so the test accepts either and does not say which row gets
  // which.
  const std::pair<const char*, std::set<int>> kCases[] = {{"0", {0}}, {"3", {3}}, {"4", {4}}, {"5", {2, 4}}};
  for (const auto& [value, allowed] : kCases) {
    SCOPED_TRACE(value);
    const std::string png = test::TempPath("filters.png");
    ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " --png-filter " + value + " '" + bmp + "' '" + png + "'"), 0);
    EXPECT_EQ(test::DecodeWithImageMagick(png), test::ToRgb(*bitmap));
    // A row is 64 * 3 + 1 = 193 bytes, and its first byte is the filter type looked up below.
    const std::vector<uint8_t> rows = test::ImageData(test::ParseChunks(test::ReadFile(png)), 40 * (64 * 3 + 1));
    ASSERT_EQ(rows.size(), 40u * (64 * 3 + 1));
    for (size_t y = 0; y < 40; ++y) EXPECT_TRUE(allowed.count(rows[y * (64 * 3 + 1)])) << "row " << y;
  }
}

}  // namespace
}  // namespace kolbrix::formats

namespace kolbrix::formats {
namespace {

TEST(PngWriter, WritesThePicturesItsReaderReadsAndNoWider) {
  // A single row of one byte a pixel keeps the picture small even at the greatest width.
  const TBitmap widest(kMostPngSide, 1, pf8bit);
  EXPECT_EQ(test::LoadPng(Save(widest))->GetWidth(), static_cast<int>(kMostPngSide));
  // Width and height are each taken one past the limit while the other side is 1, so it is the
  // side that is refused and not the area. Both pairs need the same unsigned type for the list to
  // be deduced, hence 1u.
  for (const auto& [width, height] : {std::pair{kMostPngSide + 1, 1u}, std::pair{1u, kMostPngSide + 1}}) {
    const TBitmap tooLarge(static_cast<int>(width), static_cast<int>(height), pf8bit);
    EXPECT_THROW(Save(tooLarge), EPNGSizeExceeds);
  }
}

}  // namespace
}  // namespace kolbrix::formats
