#pragma once

#include <span>
#include <string_view>

#include "view/ColorizerPipeline.h"

namespace kolbrix::view {

// The nineteen effect settings by name, for callers that choose them at run time. Boolean
// settings take 0 or 1.
struct TColorizerSetting {
  std::string_view Name;
  bool Boolean;
  void (*Set)(TColorizerPipeline& pipeline, int value);
};

std::span<const TColorizerSetting> ColorizerSettings();
const TColorizerSetting* FindColorizerSetting(std::string_view name);

}  // namespace kolbrix::view
