#include "view/PixelFormula.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "view/PixelArithmetic.h"
#include "view/PixelRows.h"

namespace kolbrix::view {

namespace {

// The per-channel part of the formula, tabulated over the 256 source values: the summed offsets
// (before noise) of a plain and of a solorized channel, and the finished channels when there is no
// noise to add before the clamp.
struct TChannelTables {
  std::array<int64_t, 256> plainSum, solorizedSum;
  std::array<uint8_t, 256> plainLevel, solorizedLevel;
  TChannelTable split;
  int solorizeFromSum;  // a pixel whose R + G + B reaches this is solorized
  uint8_t invertMask;   // 255 - v is v ^ 255 on a channel

  explicit TChannelTables(const TPixelFormulaSettings& s) : split(SplitLightTable(s.Splitlight)) {
    const auto sum = [&s](int64_t q) {
      const int64_t contrast = s.Contrast ? ContrastTerm(s.Contrast, q) : 0;
      const int64_t lightness = s.Lightness ? LightnessTerm(s.Lightness, q) : 0;
      const int64_t darkness = s.Darkness ? DarknessTerm(s.Darkness, q) : 0;
      return q + contrast + lightness + darkness + s.Brightness;
    };
    for (int v = 0; v < 256; ++v) {
      plainSum[v] = sum(s.Posterize ? PosterizedLevel(v, s.Posterize) : v);
      solorizedSum[v] = sum(255 - v);
      plainLevel[v] = split.Level[ClampChannel(plainSum[v])];
      solorizedLevel[v] = split.Level[ClampChannel(solorizedSum[v])];
    }
    // mean > 255 - S, with mean = (R + G + B) div 3, is R + G + B >= 3 (256 - S).
    solorizeFromSum = !s.Posterize && s.Solorize ? 3 * (256 - s.Solorize) : 3 * 256;
    invertMask = s.Invert ? 255 : 0;
  }

  // True when quantisation and tone leave every channel as it is.
  bool Neutral() const {
    if (solorizeFromSum <= 3 * 255) return false;
    for (int v = 0; v < 256; ++v)
      if (plainLevel[v] != v) return false;
    return true;
  }
};

// The grey (or inverted grey) of a row. Pixels go in blocks
// through loops without branches that the compiler turns into vector code (one build for
// processors with AVX2, one for the others); the rare exact halves are settled afterwards.
[[gnu::target_clones("avx2", "default")]] void GrayRow(const uint8_t* source, int width, uint8_t invertMask,
                                                       uint8_t* target) {
  constexpr int kBlock = 64;
  int x = 0;
  for (; x + kBlock <= width; x += kBlock) {
    const uint8_t* from = source + 3 * x;
    uint8_t* to = target + 3 * x;
    uint8_t blue[kBlock], green[kBlock], red[kBlock], level[kBlock], half[kBlock];
    for (int i = 0; i < kBlock; ++i) blue[i] = from[3 * i], green[i] = from[3 * i + 1], red[i] = from[3 * i + 2];
    for (int i = 0; i < kBlock; ++i) {
      const uint16_t scaled = static_cast<uint16_t>(11 * blue[i] + 59 * green[i] + 30 * red[i]);
      // scaled / 100, taken from the high half of a 16-bit product so that it stays in 16-bit lanes
      const uint16_t whole = static_cast<uint16_t>((uint32_t{scaled} * 41944u) >> 16) >> 6;
      const uint16_t rest = static_cast<uint16_t>(scaled - 100 * whole);
      half[i] = rest == 50;
      level[i] = static_cast<uint8_t>((whole + (rest > 50)) ^ invertMask);
    }
    // The halves, found eight flags at a time.
    for (int i = 0; i < kBlock; i += 8) {
      uint64_t flags;
      std::memcpy(&flags, half + i, 8);
      for (; flags; flags &= flags - 1) {
        const int at = i + std::countr_zero(flags) / 8;
        level[at] = static_cast<uint8_t>(GrayLevelAtHalf(red[at], green[at], blue[at]) ^ invertMask);
      }
    }
    for (int i = 0; i < kBlock; ++i) to[3 * i] = to[3 * i + 1] = to[3 * i + 2] = level[i];
  }
  for (; x < width; ++x) {
    const uint8_t* p = source + 3 * x;
    target[3 * x] = target[3 * x + 1] = target[3 * x + 2] =
        static_cast<uint8_t>(GrayLevel(p[2], p[1], p[0]) ^ invertMask);
  }
}

// Inversion (or a plain copy) of a row.
void InvertRow(const uint8_t* source, int width, uint8_t invertMask, uint8_t* target) {
  for (int i = 0; i < 3 * width; ++i) target[i] = static_cast<uint8_t>(source[i] ^ invertMask);
}

// ((v - m) * (amount + 255)) div 255 for every difference v - m of a channel from its mean.
struct TSaturationTable {
  std::array<int64_t, 511> offset;
  explicit TSaturationTable(int amount) {
    for (int difference = -255; difference <= 255; ++difference)
      offset[difference + 255] = SaturationOffset(amount, difference);
  }
};

void SaturationRow(const uint8_t* source, int width, const TSaturationTable& table, uint8_t invertMask,
                   uint8_t* target) {
  for (int x = 0; x < width; ++x, source += 3, target += 3) {
    const int mean = MeanOfChannels(source[0], source[1], source[2]);
    for (int c = 0; c < 3; ++c)
      target[c] = static_cast<uint8_t>(ClampChannel(table.offset[source[c] - mean + 255] + mean) ^ invertMask);
  }
}

// The per-channel steps of a row (quantisation, offsets with the clamp, split light): no noise
// (kOffsets 0), mono noise (1) or colour noise (3, red, green, blue) with offsets of type TOffset.
template <int kOffsets, typename TOffset>
void ToneRow(const uint8_t* source, const TOffset* noise, int width, const TChannelTables& t, uint8_t* target) {
  for (int x = 0; x < width; ++x, source += 3, target += 3) {
    const int b = source[0], g = source[1], r = source[2];
    const bool solorized = r + g + b >= t.solorizeFromSum;
    if constexpr (kOffsets == 0) {
      const auto& level = solorized ? t.solorizedLevel : t.plainLevel;
      target[0] = level[b], target[1] = level[g], target[2] = level[r];
    } else {
      const auto& sum = solorized ? t.solorizedSum : t.plainSum;
      const int64_t nr = noise[0], ng = noise[kOffsets == 3 ? 1 : 0], nb = noise[kOffsets == 3 ? 2 : 0];
      noise += kOffsets;
      target[0] = t.split.Level[ClampChannel(sum[b] + nb)];
      target[1] = t.split.Level[ClampChannel(sum[g] + ng)];
      target[2] = t.split.Level[ClampChannel(sum[r] + nr)];
    }
  }
}

void ToneRow(const uint8_t* source, const TNoiseLayer* noise, int y, int width, const TChannelTables& tables,
             uint8_t* target) {
  if (!noise)
    ToneRow<0, int16_t>(source, nullptr, width, tables, target);
  else if (noise->Kind() == TNoiseKind::Color && noise->Wide())
    ToneRow<3>(source, noise->WideRow(y), width, tables, target);
  else if (noise->Kind() == TNoiseKind::Color)
    ToneRow<3>(source, noise->NarrowRow(y), width, tables, target);
  else if (noise->Wide())
    ToneRow<1>(source, noise->WideRow(y), width, tables, target);
  else
    ToneRow<1>(source, noise->NarrowRow(y), width, tables, target);
}

}  // namespace

bool LeavesPixelsUnchanged(const TNoiseLayer* noise, const TPixelFormulaSettings& settings) {
  return !noise && !settings.GrayScale && !settings.Saturation && !settings.Invert &&
         TChannelTables(settings).Neutral();
}

void ApplyPixelFormula(const formats::TBitmap& source, const TNoiseLayer* noise, const TPixelFormulaSettings& settings,
                       formats::TBitmap& target) {
  const TChannelTables tables(settings);
  const TConstPixelRows from(source);
  const TPixelRows to(target);
  const int width = from.Width();
  const bool toned = noise || !tables.Neutral();
  std::vector<uint8_t> tonedRow(toned ? 3 * static_cast<size_t>(width) : 0);
  const TSaturationTable saturation(settings.Saturation);
  for (int y = 0; y < from.Height(); ++y) {
    const uint8_t* row = from[y];
    if (toned) {
      ToneRow(row, noise, y, width, tables, tonedRow.data());
      row = tonedRow.data();
    }
    if (settings.GrayScale)
      GrayRow(row, width, tables.invertMask, to[y]);
    else if (settings.Saturation)
      SaturationRow(row, width, saturation, tables.invertMask, to[y]);
    else
      InvertRow(row, width, tables.invertMask, to[y]);
  }
}

}  // namespace kolbrix::view
