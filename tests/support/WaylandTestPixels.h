#pragma once

#include <cstdint>

namespace kolbrix::test {

// The pixel (0xRRGGBB) at (x, y) of the Wayland test window: no two neighbours alike, so that a
// picture off by one row or column, mirrored or in the wrong channel order shows.
constexpr uint32_t TestWindowPixel(int x, int y) {
  const uint32_t red = static_cast<uint32_t>(x * 3 + y) & 0xFF;
  const uint32_t green = static_cast<uint32_t>(y * 5 + 17) & 0xFF;
  const uint32_t blue = static_cast<uint32_t>((x ^ y) * 7 + 40) & 0xFF;
  return red << 16 | green << 8 | blue;
}

}  // namespace kolbrix::test
