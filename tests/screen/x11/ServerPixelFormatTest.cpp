#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "screen/x11/ServerPixelFormat.h"
#include "screen/x11/XcbConnection.h"

namespace kolbrix::test {
namespace {

using screen::x11::TServerPixelFormat;

// Two pixels, orange (255, 128, 0) and a dark blue (0, 0, 132), in each layout a server may use.
struct TLayoutCase {
  const char* Name;
  int BitsPerPixel;
  bool MostSignificantFirst;
  uint32_t Red, Green, Blue;
  std::vector<uint8_t> Pixels;
  std::vector<uint8_t> Bgr;  // as read
};

const TLayoutCase kLayouts[] = {
    {"32 bits, least significant first",
     32,
     false,
     0xFF0000,
     0xFF00,
     0xFF,
     {0x00, 0x80, 0xFF, 0x00, 0x84, 0x00, 0x00, 0x00},
     {0x00, 0x80, 0xFF, 0x84, 0x00, 0x00}},
    {"32 bits, most significant first",
     32,
     true,
     0xFF0000,
     0xFF00,
     0xFF,
     {0x00, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x84},
     {0x00, 0x80, 0xFF, 0x84, 0x00, 0x00}},
    {"32 bits, red in the low byte",
     32,
     false,
     0xFF,
     0xFF00,
     0xFF0000,
     {0xFF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x84, 0x00},
     {0x00, 0x80, 0xFF, 0x84, 0x00, 0x00}},
    {"24 bits packed",
     24,
     false,
     0xFF0000,
     0xFF00,
     0xFF,
     {0x00, 0x80, 0xFF, 0x84, 0x00, 0x00},
     {0x00, 0x80, 0xFF, 0x84, 0x00, 0x00}},
    // 5-6-5: orange is 31, 32, 0 (0xFC00), the blue 0, 0, 16 (0x0010); levels scale evenly.
    {"16 bits 5-6-5, least significant first",
     16,
     false,
     0xF800,
     0x07E0,
     0x1F,
     {0x00, 0xFC, 0x10, 0x00},
     {0x00, 0x82, 0xFF, 0x84, 0x00, 0x00}},
    {"16 bits 5-6-5, most significant first",
     16,
     true,
     0xF800,
     0x07E0,
     0x1F,
     {0xFC, 0x00, 0x00, 0x10},
     {0x00, 0x82, 0xFF, 0x84, 0x00, 0x00}},
    // 5-5-5 (depth 15): orange is 31, 16, 0 (0x7E00).
    {"15 bits 5-5-5", 16, false, 0x7C00, 0x03E0, 0x1F, {0x00, 0x7E, 0x10, 0x00}, {0x00, 0x84, 0xFF, 0x84, 0x00, 0x00}},
};

TEST(ServerPixelFormatTest, ReadsAndWritesEveryLayout) {
  for (const TLayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.Name);
    const TServerPixelFormat format(layout.BitsPerPixel, 32, layout.MostSignificantFirst, layout.Red, layout.Green,
                                    layout.Blue);
    std::vector<uint8_t> bgr(6);
    format.ToBgr(layout.Pixels.data(), 2, bgr.data());
    EXPECT_EQ(bgr, layout.Bgr);
    // Written back, the pixels read the same.
    std::vector<uint8_t> pixels(layout.Pixels.size());
    format.FromBgr(bgr.data(), 2, pixels.data());
    EXPECT_EQ(pixels, layout.Pixels);
  }
}

TEST(ServerPixelFormatTest, UsesTheServersLevelsAndWritesTheNearestValue) {
  TServerPixelFormat format(16, 32, false, 0xF800, 0x07E0, 0x1F);
  // A server whose blue value v shows as level 8 v.
  std::vector<uint8_t> levels(32);
  for (int value = 0; value < 32; ++value) levels[value] = static_cast<uint8_t>(8 * value);
  format.SetLevels(TServerPixelFormat::chBlue, levels);
  const uint8_t pixel[] = {0x1F, 0x00};
  uint8_t bgr[3];
  format.ToBgr(pixel, 1, bgr);
  EXPECT_EQ(bgr[0], 248);
  const uint8_t nearly[] = {251, 0, 0};
  uint8_t written[2];
  format.FromBgr(nearly, 1, written);
  EXPECT_EQ(written[0] & 0x1F, 31);  // 248 is the nearest level
}

// Whatever order the server's levels come in, each 8-bit level is written as the value whose
// level lies nearest, the lowest of values equally near.
TEST(ServerPixelFormatTest, WritesTheLowestOfTheNearestValuesForAnyTableOfLevels) {
  const std::vector<uint8_t> kTables[] = {
      {0, 36, 73, 109, 146, 182, 219, 255},  // even, 3 bits
      {255, 219, 182, 146, 109, 73, 36, 0},  // reversed
      {10, 10, 200, 200, 105, 105, 12, 8},   // repeats, ties between levels below and above
      {128, 128, 128, 128, 128, 128, 128, 128},
  };
  for (const std::vector<uint8_t>& levels : kTables) {
    TServerPixelFormat format(16, 32, false, 0xE000, 0x1C00, 0x7);
    format.SetLevels(TServerPixelFormat::chBlue, levels);
    for (int level = 0; level < 256; ++level) {
      uint8_t nearest = 0;
      for (uint8_t value = 1; value < levels.size(); ++value)
        if (std::abs(levels[value] - level) < std::abs(levels[nearest] - level)) nearest = value;
      const uint8_t bgr[] = {static_cast<uint8_t>(level), 0, 0};
      uint8_t written[2];
      format.FromBgr(bgr, 1, written);
      ASSERT_EQ(written[0] & 0x7, nearest) << "level " << level << " of table starting " << int(levels[0]);
    }
  }
}

TEST(ServerPixelFormatTest, PadsRowsAsTheServerSays) {
  EXPECT_EQ(TServerPixelFormat(16, 32, false, 0xF800, 0x07E0, 0x1F).BytesPerLine(3), 8);
  EXPECT_EQ(TServerPixelFormat(16, 16, false, 0xF800, 0x07E0, 0x1F).BytesPerLine(3), 6);
  EXPECT_EQ(TServerPixelFormat(24, 32, false, 0xFF0000, 0xFF00, 0xFF).BytesPerLine(3), 12);
  EXPECT_EQ(TServerPixelFormat(32, 32, false, 0xFF0000, 0xFF00, 0xFF).BytesPerLine(1920), 7680);
}

TEST(ServerPixelFormatTest, RefusesLayoutsItCannotRead) {
  struct TRefused {
    int BitsPerPixel;
    uint32_t Red, Green, Blue;
  };
  const TRefused refused[] = {
      {8, 0xE0, 0x1C, 0x03},         // palette-sized pixels
      {16, 0xF00F, 0x07E0, 0x0010},  // a mask in two runs
      {16, 0x1F0000, 0x07E0, 0x1F},  // a mask beyond the pixel
      {32, 0, 0xFF00, 0xFF},         // no red
  };
  for (const TRefused& layout : refused)
    EXPECT_THROW(TServerPixelFormat(layout.BitsPerPixel, 32, false, layout.Red, layout.Green, layout.Blue),
                 screen::x11::EX11Error)
        << layout.BitsPerPixel << " " << std::hex << layout.Red;
}

}  // namespace
}  // namespace kolbrix::test
