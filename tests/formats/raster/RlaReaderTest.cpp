/*
 * Builds RLA pictures in memory from known pixels and checks that the reader gives those pixels
 * back, refuses damaged files and reports matching header facts. KnownRows supplies the pixels,
 * RlaFile lays them out as a file by way of PackRlaChannel, and Shown works out the expected
 * picture from the same rows, after OntoWhite when there is a matte. The expected picture
 * therefore does not pass through the packed bytes. Row order follows from the bottom and top in
 * the layout, so the flag given to Shown has to agree with them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "formats/raster/RlaReader.h"
#include "formats/raster/SmallRasterFixtures.h"

namespace kolbrix::test {
namespace {

using formats::TRLAGraphic;
using TRlaPixel = std::array<uint8_t, 4>;  // red, green, blue, matte

// Runs of two or more equal bytes as repeats, everything else as literals, at most 128 per packet.
std::vector<uint8_t> PackRlaChannel(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> packed;
  size_t k = 0;
  const auto runAt = [&](size_t at) {
    size_t run = 1;
    while (at + run < bytes.size() && run < 128 && bytes[at + run] == bytes[at]) ++run;
    return run;
  };
  while (k < bytes.size()) {
    const size_t run = runAt(k);
    if (run >= 2) {
      // The control byte of a repeat is its length less one: fifty equal bytes become 49 and the
      // value, and the longest run of 128 gives 127.
      packed.insert(packed.end(), {static_cast<uint8_t>(run - 1), bytes[k]});
      k += run;
      continue;
    }
    // A stretch ends where the next run begins, so 5 6 7 7 packs as 254 5 6 and then 1 7.
    size_t literals = 0;
    while (k + literals < bytes.size() && literals < 128 && runAt(k + literals) < 2) ++literals;
    // The count is stored negated in two's complement: one literal gives 255 and 128 literals give
    // 128. The top bit is thus set for literals and clear for repeats.
    packed.push_back(static_cast<uint8_t>(-static_cast<int>(literals)));
    packed.insert(packed.end(), bytes.begin() + k, bytes.begin() + k + literals);
    k += literals;
  }
  return packed;
}

// Bottom and top are both inclusive, so they must lie one less apart than the number of rows, as 0
// and 99 do for 100 rows. RlaFile does not check this.
struct TRlaLayout {
  int ActiveBottom = 0;
  int ActiveTop = 0;
  int ColorChannels = 3;
  bool Matte = false;
};

// rows[k] is the k-th stored row; a fourth colour channel, when declared, is stored as 99s.
std::vector<uint8_t> RlaFile(const TRlaLayout& layout, const std::vector<std::vector<TRlaPixel>>& rows) {
  const int width = static_cast<int>(rows[0].size());
  // A header of 740 bytes is followed by one four-byte offset per row. Fields not set below stay
  // zero, among them the left edge at 8, which makes width - 1 the right edge.
  std::vector<uint8_t> bytes(740 + 4 * rows.size());
  PutBE16(bytes, 10, width - 1);
  PutBE16(bytes, 12, layout.ActiveBottom & 0xFFFF);
  PutBE16(bytes, 14, layout.ActiveTop & 0xFFFF);
  PutBE16(bytes, 20, layout.ColorChannels);
  PutBE16(bytes, 22, layout.Matte ? 1 : 0);
  for (size_t k = 0; k < rows.size(); ++k) {
    // The size is taken before the row is appended, so it is where the row's first channel starts:
    // 748 for the first of two rows. Only the low half of the offset is filled in, so rows must
    // start below 65536.
    PutBE16(bytes, 740 + 4 * k + 2, bytes.size());
    std::vector<int> channels = {0, 1, 2};
    if (layout.ColorChannels == 4) channels.push_back(-1);
    if (layout.Matte) channels.push_back(3);
    for (int channel : channels) {
      std::vector<uint8_t> samples;
      for (const TRlaPixel& pixel : rows[k]) samples.push_back(channel < 0 ? 99 : pixel[channel]);
      const std::vector<uint8_t> packed = PackRlaChannel(samples);
      // The length in front of each channel counts packed bytes, not samples.
      bytes.insert(bytes.end(), {static_cast<uint8_t>(packed.size() >> 8), static_cast<uint8_t>(packed.size())});
      bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
  }
  return bytes;
}

// Runs of 50, a row-wide run longer than one packet, literal stretches longer than one packet.
std::vector<std::vector<TRlaPixel>> KnownRows(int width, int height) {
  std::vector<std::vector<TRlaPixel>> rows(height);
  // Green is constant along a row, so 150 pixels need packets of 128 and 22. Blue moves by 7 per
  // pixel and never equals its neighbour. The row number enters all three colours, which exposes
  // misplaced rows.
  for (int k = 0; k < height; ++k)
    for (int x = 0; x < width; ++x)
      rows[k].push_back({static_cast<uint8_t>(x / 50 * 40 + k), static_cast<uint8_t>(2 * k),
                         static_cast<uint8_t>(x * 7 + k), static_cast<uint8_t>((x / 2) * 3)});
  return rows;
}

// The picture as shown, from stored rows and whether the first stored row is the bottom one.
TRgbImage Shown(const std::vector<std::vector<TRlaPixel>>& rows, bool firstRowAtBottom) {
  TRgbImage image{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
  for (int y = 0; y < image.Height; ++y)
    for (const TRlaPixel& pixel : rows[firstRowAtBottom ? image.Height - 1 - y : y])
      image.Rgb.insert(image.Rgb.end(), {pixel[0], pixel[1], pixel[2]});
  return image;
}

// The colours as shown with a matte: premultiplied by it, so drawn onto white they gain what it
// leaves.
std::vector<std::vector<TRlaPixel>> OntoWhite(std::vector<std::vector<TRlaPixel>> rows) {
  // These colours can exceed their matte, hence the cap: red 40 with matte 75 gives 220, but blue
  // 140 with matte 30 would give 365.
  for (auto& row : rows)
    for (TRlaPixel& pixel : row)
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(std::min(pixel[c] + 255 - pixel[3], 255));
  return rows;
}

TEST(RlaReader, ReadsTheFirstStoredRowAsTheBottomWhenBottomIsBelowTop) {
  const auto rows = KnownRows(150, 100);
  TRLAGraphic rla;
  Load(rla, RlaFile({0, 99, 3, false}, rows));
  EXPECT_EQ(rla.PixelFormat(), formats::pf24bit);
  EXPECT_EQ(FirstDifference(Shown(rows, true), ToRgb(rla)), "");
}

TEST(RlaReader, ReadsTheFirstStoredRowAsTheTopOtherwise) {
  const auto rows = KnownRows(20, 6);
  EXPECT_EQ(FirstDifference(Shown(rows, false), Decode<TRLAGraphic>(RlaFile({5, 0, 3, false}, rows))), "");
}

TEST(RlaReader, KeepsTheMatteAsTheFourthByteAndShowsTheColoursOnWhite) {
  const auto rows = KnownRows(140, 5);
  // With four colour channels the matte is stored fifth, behind the 99s, so a reader taking the
  // fourth channel for the matte would fail here.
  for (int colorChannels : {3, 4}) {
    TRLAGraphic rla;
    Load(rla, RlaFile({0, 4, colorChannels, true}, rows));
    ASSERT_EQ(rla.PixelFormat(), formats::pf32bit);
    EXPECT_EQ(FirstDifference(Shown(OntoWhite(rows), true), ToRgb(rla)), "") << colorChannels;
    for (int x = 0; x < 140; ++x) ASSERT_EQ(rla.ScanLine(4)[4 * x + 3], rows[0][x][3]) << colorChannels << ": " << x;
  }
}

TEST(RlaReader, RefusesBrokenFilesWithClearErrors) {
  // With two rows the offset table fills bytes 740 to 747, so 742 is the low half of the first
  // offset and 748 the first channel's length. As signed numbers, 0x8000 and 0x7FFF span -32768 to
  // 32767, or 65536 rows, whose offsets alone outgrow the file.
  const std::vector<uint8_t> good = RlaFile({0, 1, 3, false}, KnownRows(8, 2));
  const std::string readError = "Erreur de lecture du flux";
  // Each case sets 16-bit big-endian fields of a good file.
  const struct {
    const char* Name;
    std::vector<std::pair<size_t, unsigned>> Fields;
    std::string Message;
  } cases[] = {
      {"one colour channel", {{20, 1}}, "RLA: image must be RGB(A)."},
      {"left beyond right", {{8, 20}}, "RLA: invalid image."},
      {"row offset beyond the end", {{742, 60000}}, readError},
      {"channel length beyond the end", {{748, 60000}}, readError},
      {"rows too short for the width", {{10, 999}}, "RLA: invalid image."},
      {"65536 rows", {{12, 0x8000}, {14, 0x7FFF}}, readError},
      // Deeper channels are not read as bytes.
      {"10-bit channels", {{658, 10}}, "RLA: 10-bit channels are not supported."},
      {"16-bit channels", {{658, 16}}, "RLA: 16-bit channels are not supported."},
      {"floating-point channels", {{658, 32}}, "RLA: floating-point channels are not supported."},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    for (const auto& [offset, value] : c.Fields) PutBE16(bytes, offset, value);
    EXPECT_EQ(LoadError<TRLAGraphic>(bytes), c.Message) << c.Name;
  }
}

TEST(RlaReader, EveryPrefixFails) {
  ExpectEveryPrefixFails<TRLAGraphic>(RlaFile({0, 3, 3, true}, KnownRows(30, 4)));
  // At 200 pixels the green and blue channels take more than one packet, so some cuts fall between
  // two packets of a channel.
  ExpectEveryPrefixFails<TRLAGraphic>(RlaFile({3, 0, 3, false}, KnownRows(200, 4)));
}

TEST(RlaReader, TellsItsFactsFromTheHeaderAsADecodeReadsThem) {
  ExpectFactsOfTheDecode<TRLAGraphic>(RlaFile({0, 6, 3, false}, KnownRows(30, 7)), "rla", 24);
  ExpectFactsOfTheDecode<TRLAGraphic>(RlaFile({5, 0, 3, true}, KnownRows(140, 6)), "rpf", 32);
  // The facts count the stored channels, four colours and a matte at 8 bits each, although the
  // bitmap of such a file has 32 bits per pixel.
  ExpectFactsOfTheDecode<TRLAGraphic>(RlaFile({0, 2, 4, true}, KnownRows(9, 3)), "rla", 40);
}

TEST(RlaReader, OpensAndConvertsThroughBothExtensions) {
  const auto rows = KnownRows(60, 10);
  for (const std::string extension : {"rla", "rpf"}) {
    const std::string file = TempPath("picture." + extension);
    WriteFile(file, RlaFile({0, 9, 3, true}, rows));
    std::string className;
    EXPECT_EQ(FirstDifference(Shown(OntoWhite(rows), true), OpenThroughRegistry(file, &className)), "") << extension;
    EXPECT_EQ(className, "TRLAGraphic");
    EXPECT_EQ(FirstDifference(Shown(OntoWhite(rows), true), ConvertedToBmp(file)), "") << extension;
  }
}

}  // namespace
}  // namespace kolbrix::test
