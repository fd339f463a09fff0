#include "screen/wlroots/ShmPixels.h"

#include <gtest/gtest.h>
#include <wayland-client-protocol.h>

#include <vector>

namespace kolbrix::test {
namespace {

using screen::wlroots::ShmBytesPerPixel;
using screen::wlroots::ShmRowToBgr;

// One pixel of red 0x12, green 0x34, blue 0x56 in each format a compositor may offer.
TEST(ShmPixelsTest, ReadsEveryOfferedFormatAsBlueGreenRed) {
  struct TCase {
    uint32_t Format;
    std::vector<uint8_t> Pixel;  // in memory order
  };
  // 10-bit channels: red 0x048 (0x12 << 2), green 0x0D3, blue 0x15B; the two low bits go.
  const uint32_t rgb10 = 0x048u << 20 | 0x0D3u << 10 | 0x15Bu, bgr10 = 0x15Bu << 20 | 0x0D3u << 10 | 0x048u;
  const auto bytes = [](uint32_t word, uint8_t top) {
    return std::vector<uint8_t>{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24 | top)};
  };
  const TCase cases[] = {
      {WL_SHM_FORMAT_XRGB8888, {0x56, 0x34, 0x12, 0x00}}, {WL_SHM_FORMAT_ARGB8888, {0x56, 0x34, 0x12, 0x80}},
      {WL_SHM_FORMAT_XBGR8888, {0x12, 0x34, 0x56, 0x00}}, {WL_SHM_FORMAT_ABGR8888, {0x12, 0x34, 0x56, 0xFF}},
      {WL_SHM_FORMAT_RGBX8888, {0x00, 0x56, 0x34, 0x12}}, {WL_SHM_FORMAT_BGRA8888, {0x00, 0x12, 0x34, 0x56}},
      {WL_SHM_FORMAT_RGB888, {0x56, 0x34, 0x12}},         {WL_SHM_FORMAT_BGR888, {0x12, 0x34, 0x56}},
      {WL_SHM_FORMAT_XRGB2101010, bytes(rgb10, 0)},       {WL_SHM_FORMAT_ARGB2101010, bytes(rgb10, 0xC0)},
      {WL_SHM_FORMAT_XBGR2101010, bytes(bgr10, 0)},       {WL_SHM_FORMAT_ABGR2101010, bytes(bgr10, 0x40)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Format);
    ASSERT_EQ(ShmBytesPerPixel(c.Format), static_cast<int>(c.Pixel.size()));
    // Two pixels, so that the step from one to the next is checked too.
    std::vector<uint8_t> row = c.Pixel;
    row.insert(row.end(), c.Pixel.begin(), c.Pixel.end());
    std::vector<uint8_t> bgr(6);
    ShmRowToBgr(c.Format, row.data(), 2, bgr.data());
    EXPECT_EQ(bgr, (std::vector<uint8_t>{0x56, 0x34, 0x12, 0x56, 0x34, 0x12}));
  }
  EXPECT_EQ(ShmBytesPerPixel(WL_SHM_FORMAT_RGB565), 0) << "refused, not misread";
}

}  // namespace
}  // namespace kolbrix::test
