#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"

namespace kolbrix::view {
struct TColorizerSetting;
struct TEffectMethod;
}  // namespace kolbrix::view

namespace kolbrix::cli {

// The effects asked for on the command line: colorizer settings (--set NAME=VALUE), set in the
// order given, then the steps on the derived picture, run in the order given: effect-image
// methods (--apply METHOD[=ARGS]), turns (--rotate 90|180|270|-90) and mirrors (--mirror lr|tb).
struct TEffectSteps {
  struct TSetting {
    const view::TColorizerSetting* Setting;
    int Value;
  };
  using TPictureStep = std::function<void(formats::TPicture&)>;
  std::vector<TSetting> Settings;
  std::vector<TPictureStep> PictureSteps;

  bool Empty() const { return Settings.empty() && PictureSteps.empty(); }
};

// Parse the text after --set or --apply into steps; return a usage message, empty when it is
// well formed.
std::string AddSetting(const std::string& text, TEffectSteps& steps);
std::string AddMethod(const std::string& text, TEffectSteps& steps);
// The same for the text after --rotate or --mirror, the option's name without its dashes.
std::string AddTurn(const std::string& option, const std::string& text, TEffectSteps& steps);

// Makes the picture the original of a colorizer pipeline, applies the settings and then the
// methods to the derived picture, and returns its pixels. A failing method raises its error.
std::unique_ptr<formats::TBitmap> WithEffects(const formats::TPicture& picture, const TEffectSteps& steps);

}  // namespace kolbrix::cli
