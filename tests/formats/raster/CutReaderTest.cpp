/*
 * Checks the CUT reader with pictures and palette files that a small encoder here builds in
 * memory. Index rows are packed into a picture file, a palette file may be written beside it under
 * the same base name, and the decoded result is compared with colours computed from the same rows.
 * Without a palette file an index is its own grey level. The picture and its palette must lie in
 * the same folder before the load, since the tests pass only the picture's name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/raster/CutReader.h"
#include "formats/raster/SmallRasterFixtures.h"

namespace kolbrix::test {
namespace {

using formats::TCUTGraphic;
using TIndexRows = std::vector<std::vector<uint8_t>>;

// Runs of three or more as repeat packets, the rest as literal packets, each row ended by a 0.
std::vector<uint8_t> PackCutRow(const std::vector<uint8_t>& row) {
  std::vector<uint8_t> packed;
  size_t k = 0;
  const auto runAt = [&](size_t at) {
    // The count stops at 127 because a packet's count has seven bits; the top bit marks a repeat
    // packet.
    size_t run = 1;
    while (at + run < row.size() && run < 127 && row[at + run] == row[at]) ++run;
    return run;
  };
  while (k < row.size()) {
    const size_t run = runAt(k);
    // From three equal pixels on, the two bytes of a repeat packet are shorter than the literals.
    // The row {5, 5, 5, 1, 2} packs to 0x83 5, then 2 1 2, then the closing 0.
    if (run >= 3) {
      packed.insert(packed.end(), {static_cast<uint8_t>(0x80 | run), row[k]});
      k += run;
      continue;
    }
    // The run at k is shorter than three here, so at least one literal is taken and the outer loop
    // moves forward.
    size_t literals = 0;
    while (k + literals < row.size() && literals < 127 && runAt(k + literals) < 3) ++literals;
    packed.push_back(static_cast<uint8_t>(literals));
    packed.insert(packed.end(), row.begin() + k, row.begin() + k + literals);
    k += literals;
  }
  packed.push_back(0);
  return packed;
}

std::vector<uint8_t> CutFile(const TIndexRows& rows) {
  std::vector<uint8_t> bytes(6);
  // The first row's length is written as the width of the whole picture, so rows must not be empty
  // and its rows must be equally long.
  PutLE16(bytes, 0, rows[0].size());
  PutLE16(bytes, 2, rows.size());
  for (const auto& row : rows) {
    const std::vector<uint8_t> packed = PackCutRow(row);
    // The row's length goes low byte first and counts the closing 0 but not these two bytes.
    bytes.insert(bytes.end(), {static_cast<uint8_t>(packed.size()), static_cast<uint8_t>(packed.size() >> 8)});
    bytes.insert(bytes.end(), packed.begin(), packed.end());
  }
  return bytes;
}

// Index values from 0 to 99, with runs and literal stretches.
TIndexRows KnownRows() {
  // Each row starts with three runs of 20 equal values and goes on with 90 values that differ from
  // their neighbours. It packs to 3 * 2 + 1 + 90 + 1 = 98 bytes, so both packet kinds occur in
  // every row.
  TIndexRows rows(10, std::vector<uint8_t>(150));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 150; ++x)
      rows[y][x] = static_cast<uint8_t>(x < 60 ? (x / 20 + y * 10) % 100 : (x * 3 + y) % 100);
  return rows;
}

formats::TPaletteEntry PaletteColor(int index) {
  return {static_cast<uint8_t>(index * 2), static_cast<uint8_t>(255 - index), static_cast<uint8_t>(index * 7), 0};
}

// A Dr. Halo palette of count entries in 512-byte blocks; every value's high byte is junk.
std::vector<uint8_t> PaletteFile(int count) {
  std::vector<uint8_t> bytes(512);
  bytes[0] = 'A';
  bytes[1] = 'H';
  PutLE16(bytes, 12, count - 1);
  size_t position = 40;
  for (int k = 0; k < count; ++k) {
    // An entry takes six bytes and must not cross a block boundary. The first block holds 78
    // entries, from 40 up to 508; the four bytes left are too few, so entry 78 starts at 512.
    if (position % 512 > 506) position += 512 - position % 512;
    if (position + 6 > bytes.size()) bytes.resize(bytes.size() + 512);
    const formats::TPaletteEntry e = PaletteColor(k);
    for (uint8_t value : {e.peRed, e.peGreen, e.peBlue}) PutLE16(bytes, (position += 2) - 2, 0xAB00 | value);
  }
  return bytes;
}

TRgbImage Shown(const TIndexRows& rows, bool withPalette) {
  TRgbImage image{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
  for (const auto& row : rows)
    for (uint8_t index : row) {
      const formats::TPaletteEntry e =
          withPalette ? PaletteColor(index) : formats::TPaletteEntry{index, index, index, 0};
      image.Rgb.insert(image.Rgb.end(), {e.peRed, e.peGreen, e.peBlue});
    }
  return image;
}

TEST(CutReader, IsGreyWithoutAPaletteFile) {
  const std::string file = TempPath("alone.cut");
  WriteFile(file, CutFile(KnownRows()));
  TCUTGraphic fromFile;
  fromFile.LoadFromFile(file);
  EXPECT_EQ(fromFile.PixelFormat(), formats::pf8bit);
  EXPECT_EQ(FirstDifference(Shown(KnownRows(), false), ToRgb(fromFile)), "");
  // Bytes loaded from memory come with no file name to find a palette by, so this result is grey
  // too.
  EXPECT_EQ(FirstDifference(Shown(KnownRows(), false), Decode<TCUTGraphic>(CutFile(KnownRows()))), "");
}

TEST(CutReader, TakesItsColoursFromThePaletteFileOfTheSameName) {
  const std::string file = TempPath("coloured.cut");
  WriteFile(file, CutFile(KnownRows()));
  WriteFile(TempPath("coloured.pal"), PaletteFile(100));
  TCUTGraphic cut;
  cut.LoadFromFile(file);
  EXPECT_EQ(cut.GetPalette().size(), 100u);
  EXPECT_EQ(FirstDifference(Shown(KnownRows(), true), ToRgb(cut)), "");
  // The palette file stays in use for the next load from a stream.
  formats::TMemoryStream stream(CutFile(KnownRows()));
  cut.LoadFromStream(stream);
  EXPECT_EQ(FirstDifference(Shown(KnownRows(), true), ToRgb(cut)), "");
}

TEST(CutReader, ClipsRunsThatOverrunTheirRowAndReadsTheNextRowFromItsPackets) {
  std::vector<uint8_t> bytes(6);
  PutLE16(bytes, 0, 3);
  PutLE16(bytes, 2, 2);
  // Both rows give their length as 0, so the packets alone decide where a row ends. In the first,
  // a repeat of five sevens fills the three pixels, and the literals 8 and 9 are read but dropped.
  // The second supplies two pixels and leaves the third at 0.
  for (const std::vector<uint8_t>& row : {std::vector<uint8_t>{0, 0, 0x85, 7, 2, 8, 9, 0}, {0, 0, 2, 1, 2, 0}})
    bytes.insert(bytes.end(), row.begin(), row.end());
  EXPECT_EQ(Decode<TCUTGraphic>(bytes), (TRgbImage{3, 2, {7, 7, 7, 7, 7, 7, 7, 7, 7, 1, 1, 1, 2, 2, 2, 0, 0, 0}}));
}

TEST(CutReader, RefusesBrokenFilesWithClearErrors) {
  std::vector<uint8_t> huge = CutFile(KnownRows());
  PutLE16(huge, 0, 65535);
  PutLE16(huge, 2, 65535);
  EXPECT_EQ(LoadError<TCUTGraphic>(huge), "Erreur de lecture du flux");
  ExpectEveryPrefixFails<TCUTGraphic>(CutFile(KnownRows()));

  const std::string file = TempPath("short-palette.cut");
  WriteFile(file, CutFile(KnownRows()));
  const std::vector<uint8_t> palette = PaletteFile(100);
  // The 100 entries reach up to byte 644, so a cut at 600 falls inside the second block, in the
  // middle of an entry.
  WriteFile(TempPath("short-palette.pal"), {palette.begin(), palette.begin() + 600});
  TCUTGraphic cut;
  EXPECT_THROW(cut.LoadFromFile(file), formats::EReadError);
}

TEST(CutReader, APaletteFileLargerThanAnyPaletteIsNotRead) {
  const std::string file = TempPath("large-palette.cut");
  WriteFile(file, CutFile(KnownRows()));
  // 256 entries fill four blocks; a fifth is no longer a palette.
  std::vector<uint8_t> palette = PaletteFile(256);
  ASSERT_EQ(palette.size(), 2048u);
  WriteFile(TempPath("large-palette.pal"), palette);
  TCUTGraphic cut;
  cut.LoadFromFile(file);
  EXPECT_EQ(cut.GetPalette().size(), 256u);
  // One byte more than the 2048 of a full palette is enough for the refusal, and the message has
  // to name the palette file, not the picture.
  palette.push_back(0);
  WriteFile(TempPath("large-palette.pal"), palette);
  EXPECT_EQ(ErrorOf([&] { cut.LoadFromFile(file); }),
            "Fichier de palette incorrect : " + TempPath("large-palette.pal"));
}

TEST(CutReader, TellsItsFactsFromTheHeaderAsADecodeReadsThem) {
  // Up to the least each row takes, packets of 127 pixels: its length, the packets' pairs, its end.
  ExpectFactsOfTheDecode<TCUTGraphic>(CutFile(KnownRows()), "cut", 8, 6 + 10 * (2 + 2 * 2 + 1));
  // Rows of 300 sevens pack as repeats of 127, 127 and 46, so each takes 9 bytes and the whole
  // file is exactly the 33 bytes given here.
  ExpectFactsOfTheDecode<TCUTGraphic>(CutFile(TIndexRows(3, std::vector<uint8_t>(300, 7))), "cut", 8,
                                      6 + 3 * (2 + 2 * 3 + 1));
}

TEST(CutReader, OpensAndConvertsThroughTheRegistryWithItsPalette) {
  const std::string file = TempPath("converted.cut");
  WriteFile(file, CutFile(KnownRows()));
  WriteFile(TempPath("converted.pal"), PaletteFile(100));
  std::string className;
  EXPECT_EQ(FirstDifference(Shown(KnownRows(), true), OpenThroughRegistry(file, &className)), "");
  EXPECT_EQ(className, "TCUTGraphic");
  EXPECT_EQ(FirstDifference(Shown(KnownRows(), true), ConvertedToBmp(file)), "");
}

}  // namespace
}  // namespace kolbrix::test
