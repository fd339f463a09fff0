#pragma once

#include "formats/core/Bitmap.h"
#include "view/NoiseLayer.h"

namespace kolbrix::view {

// The tone, colour and quantisation settings of the colorizer, as the per-pixel formula uses them.
struct TPixelFormulaSettings {
  int Brightness = 0;
  int Contrast = 0;
  int Lightness = 0;
  int Darkness = 0;
  int Saturation = 0;
  int Splitlight = 0;
  int Posterize = 0;
  int Solorize = 0;
  bool GrayScale = false;
  bool Invert = false;
};

// True when the formula gives every pixel back as it is, so that target may simply share source's.
bool LeavesPixelsUnchanged(const TNoiseLayer* noise, const TPixelFormulaSettings& settings);

// Writes every pixel of target (24 bits, the size of source) from the same pixel of source:
// quantisation (posterize or solorize), the noise, contrast, lightness, darkness and brightness
// offsets summed and clamped, split light, grey or saturation, and inversion. noise may be null;
// otherwise it has the size of source.
void ApplyPixelFormula(const formats::TBitmap& source, const TNoiseLayer* noise, const TPixelFormulaSettings& settings,
                       formats::TBitmap& target);

}  // namespace kolbrix::view
