#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"

namespace kolbrix::view {
struct TColorizerSetting;
struct TEffectMethod;
}  // namespace kolbrix::view

namespace kolbrix::cli {

// The effects asked for on the command line: colorizer settings (--set NAME=VALUE), set in the
// order given, then effect-image methods (--apply METHOD[=ARGS]), run in the order given.
struct TEffectSteps {
  struct TSetting {
    const view::TColorizerSetting* Setting;
    int Value;
  };
  struct TMethod {
    const view::TEffectMethod* Method;
    std::vector<int> Arguments;
  };
  std::vector<TSetting> Settings;
  std::vector<TMethod> Methods;

  bool Empty() const { return Settings.empty() && Methods.empty(); }
};

// Parse the text after --set or --apply into steps; return a usage message, empty when it is
// well formed.
std::string AddSetting(const std::string& text, TEffectSteps& steps);
std::string AddMethod(const std::string& text, TEffectSteps& steps);

// Loads the file as the original of a colorizer pipeline, applies the settings and then the
// methods to the derived picture, and returns its pixels. A failing method raises its error.
std::unique_ptr<formats::TBitmap> LoadWithEffects(const std::string& fileName, const TEffectSteps& steps);

}  // namespace kolbrix::cli
