/*
 * Ties the name of each effect setting to the pipeline setter that stores it, so that callers can
 * list the settings or apply one by name. The two templates give number and flag setters the same
 * signature, which lets one constant table hold them all.
 */
#include "view/ColorizerSettings.h"

namespace kolbrix::view {

namespace {

// The setter is a template argument, so each instance is a plain function and needs no stored
// state.
template <void (TColorizerPipeline::*kSetter)(int)>
void SetNumber(TColorizerPipeline& pipeline, int value) {
  (pipeline.*kSetter)(value);
}

// Any value other than 0 switches the flag on.
template <void (TColorizerPipeline::*kSetter)(bool)>
void SetFlag(TColorizerPipeline& pipeline, int value) {
  (pipeline.*kSetter)(value != 0);
}

using P = TColorizerPipeline;

// The second field is true exactly for the entries that use SetFlag. The order of applying
// matters: PicSolorize 0 after PicPosterize 4 sets posterizing back to 0.
constexpr TColorizerSetting kSettings[] = {
    {"PicBrightness", false, SetNumber<&P::SetPicBrightness>},
    {"PicContrast", false, SetNumber<&P::SetPicContrast>},
    {"PicGrayScale", true, SetFlag<&P::SetPicGrayScale>},
    {"PicLightness", false, SetNumber<&P::SetPicLightness>},
    {"PicDarkness", false, SetNumber<&P::SetPicDarkness>},
    {"PicSaturation", false, SetNumber<&P::SetPicSaturation>},
    {"PicSplitlight", false, SetNumber<&P::SetPicSplitlight>},
    {"PicInvert", true, SetFlag<&P::SetPicInvert>},
    {"PicColorNoise", false, SetNumber<&P::SetPicColorNoise>},
    {"PicMonoNoise", false, SetNumber<&P::SetPicMonoNoise>},
    {"PicPosterize", false, SetNumber<&P::SetPicPosterize>},
    {"PicSolorize", false, SetNumber<&P::SetPicSolorize>},
    {"PicEmboss", true, SetFlag<&P::SetPicEmboss>},
    {"PicMosaic", false, SetNumber<&P::SetPicMosaic>},
    {"PicSplitBlur", false, SetNumber<&P::SetPicSplitBlur>},
    {"PicGaussianBlur", false, SetNumber<&P::SetPicGaussianBlur>},
    {"PicAntiAlias", false, SetNumber<&P::SetPicAntiAlias>},
    {"PicTrace", false, SetNumber<&P::SetPicTrace>},
    {"PicTile", false, SetNumber<&P::SetPicTile>},
};

}  // namespace

std::span<const TColorizerSetting> ColorizerSettings() { return kSettings; }

// The name must match exactly, including case. The result points into the constant table and stays
// valid; an unknown name gives null.
const TColorizerSetting* FindColorizerSetting(std::string_view name) {
  for (const TColorizerSetting& setting : kSettings)
    if (setting.Name == name) return &setting;
  return nullptr;
}

}  // namespace kolbrix::view
