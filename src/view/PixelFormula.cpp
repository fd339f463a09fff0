#include "view/PixelFormula.h"

#include <array>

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
};

enum class TColourStep { None, Gray, Saturation };

// No noise (kOffsets 0), mono noise (1) or colour noise (3) with offsets of type TOffset.
template <int kOffsets, typename TOffset, TColourStep kColour>
void FormulaRow(const uint8_t* source, const TOffset* noise, int width, const TChannelTables& t, int saturation,
                uint8_t* target) {
  for (int x = 0; x < width; ++x, source += 3, target += 3) {
    const int b = source[0], g = source[1], r = source[2];
    const bool solorized = r + g + b >= t.solorizeFromSum;
    int red, green, blue;
    if constexpr (kOffsets == 0) {
      const auto& level = solorized ? t.solorizedLevel : t.plainLevel;
      red = level[r], green = level[g], blue = level[b];
    } else {
      const auto& sum = solorized ? t.solorizedSum : t.plainSum;
      const int64_t nr = noise[0], ng = noise[kOffsets == 3 ? 1 : 0], nb = noise[kOffsets == 3 ? 2 : 0];
      noise += kOffsets;
      red = t.split.Level[ClampChannel(sum[r] + nr)];
      green = t.split.Level[ClampChannel(sum[g] + ng)];
      blue = t.split.Level[ClampChannel(sum[b] + nb)];
    }
    if constexpr (kColour == TColourStep::Gray) {
      red = green = blue = GrayLevel(red, green, blue);
    } else if constexpr (kColour == TColourStep::Saturation) {
      const int mean = MeanOfChannels(red, green, blue);
      red = SaturatedChannel(saturation, red, mean);
      green = SaturatedChannel(saturation, green, mean);
      blue = SaturatedChannel(saturation, blue, mean);
    }
    target[0] = static_cast<uint8_t>(blue ^ t.invertMask);
    target[1] = static_cast<uint8_t>(green ^ t.invertMask);
    target[2] = static_cast<uint8_t>(red ^ t.invertMask);
  }
}

template <TColourStep kColour>
void FormulaRows(const TConstPixelRows& from, const TNoiseLayer* noise, const TChannelTables& tables, int saturation,
                 const TPixelRows& to) {
  const int width = from.Width();
  for (int y = 0; y < from.Height(); ++y) {
    if (!noise) {
      FormulaRow<0, int16_t, kColour>(from[y], nullptr, width, tables, saturation, to[y]);
    } else if (noise->Kind() == TNoiseKind::Color) {
      if (noise->Wide())
        FormulaRow<3, int32_t, kColour>(from[y], noise->WideRow(y), width, tables, saturation, to[y]);
      else
        FormulaRow<3, int16_t, kColour>(from[y], noise->NarrowRow(y), width, tables, saturation, to[y]);
    } else {
      if (noise->Wide())
        FormulaRow<1, int32_t, kColour>(from[y], noise->WideRow(y), width, tables, saturation, to[y]);
      else
        FormulaRow<1, int16_t, kColour>(from[y], noise->NarrowRow(y), width, tables, saturation, to[y]);
    }
  }
}

}  // namespace

void ApplyPixelFormula(const formats::TBitmap& source, const TNoiseLayer* noise, const TPixelFormulaSettings& settings,
                       formats::TBitmap& target) {
  const TChannelTables tables(settings);
  const TConstPixelRows from(source);
  const TPixelRows to(target);
  if (settings.GrayScale)
    FormulaRows<TColourStep::Gray>(from, noise, tables, 0, to);
  else if (settings.Saturation)
    FormulaRows<TColourStep::Saturation>(from, noise, tables, settings.Saturation, to);
  else
    FormulaRows<TColourStep::None>(from, noise, tables, 0, to);
}

}  // namespace kolbrix::view
