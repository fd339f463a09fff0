#include "view/PixelArithmetic.h"

#include <cmath>
#include <numbers>

namespace kolbrix::view {

uint8_t GrayLevelAtHalf(int r, int g, int b) {
  // The extended-precision sum lies at or next to whole + 1/2; rounding it is comparing with that.
  const long double sum = 0.3L * r + 0.59L * g + 0.11L * b;
  const int whole = (30 * r + 59 * g + 11 * b) / 100;
  const long double half = whole + 0.5L;
  if (sum > half) return static_cast<uint8_t>(whole + 1);
  if (sum < half) return static_cast<uint8_t>(whole);
  return static_cast<uint8_t>(whole % 2 == 0 ? whole : whole + 1);
}

int64_t PosterizedLevel(int v, int64_t step) {
  const double quotient = static_cast<double>(v) / static_cast<double>(step);
  return static_cast<int64_t>(std::nearbyint(quotient)) * step;
}

uint8_t SplitLightLevel(uint8_t v) {
  const long double angle = static_cast<long double>(v) / 255.0L * std::numbers::pi_v<long double> / 2.0L;
  return static_cast<uint8_t>(std::nearbyintl(std::sin(angle) * 255.0L));
}

TChannelTable SplitLightTable(int64_t passes) {
  TChannelTable table;
  for (int v = 0; v < 256; ++v) table.Level[v] = static_cast<uint8_t>(v);
  // Each pass is the same map, so once a pass changes nothing no later pass will.
  for (int64_t pass = 0; pass < passes; ++pass) {
    bool changed = false;
    for (uint8_t& level : table.Level) {
      const uint8_t next = SplitLightLevel(level);
      changed |= next != level;
      level = next;
    }
    if (!changed) break;
  }
  return table;
}

}  // namespace kolbrix::view
