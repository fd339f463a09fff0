/*
 * Turns the text of --set, --apply, --rotate and --mirror into a list of effects, and later plays
 * that list on a picture. The parsers look up each name, check its values and append to
 * TEffectSteps only once all is well, so a refused option leaves the steps as they were.
 * WithEffects then sets the settings before it runs the first picture step, however the options
 * were mixed.
 */
#include "cli/EffectOptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "cli/ImageFiles.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"
#include "view/ColorizerPipeline.h"
#include "view/ColorizerSettings.h"
#include "view/EffectOperations.h"
#include "view/PictureTurns.h"

namespace kolbrix::cli {

namespace {

using formats::FormatText;
using formats::Tr;
using formats::TrPlural;

// Accepts text only when strtoll uses all of it and the number fits an int: "12" passes, while
// "12x", "" and "3000000000" fail and leave value untouched. errno is cleared first because
// strtoll sets it on overflow but does not reset it on success.
bool ParseInteger(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
  value = static_cast<int>(number);
  return true;
}

// Splits at commas, so "3,-1" gives 3 and -1. An empty part fails, as in "3,". Numbers read before
// a bad part stay in values, so the caller must drop them on false.
bool ParseIntegers(const std::string& text, std::vector<int>& values) {
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    int value;
    if (!ParseInteger(text.substr(start, comma - start), value)) return false;
    values.push_back(value);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

std::string AddSetting(const std::string& text, TEffectSteps& steps) {
  const size_t equals = text.find('=');
  const std::string name = text.substr(0, equals);
  const view::TColorizerSetting* setting = view::FindColorizerSetting(name);
  if (!setting) return FormatText(Tr("unknown setting %s"), name.c_str());
  int value;
  // The npos test comes first because npos + 1 wraps to 0, and the name itself would then be
  // parsed as the value.
  if (equals == std::string::npos || !ParseInteger(text.substr(equals + 1), value))
    return FormatText(Tr("--set %s needs an integer value"), name.c_str());
  if (setting->Boolean && value != 0 && value != 1) return FormatText(Tr("%s takes 0 or 1"), name.c_str());
  steps.Settings.push_back({setting, value});
  return {};
}

std::string AddMethod(const std::string& text, TEffectSteps& steps) {
  const size_t equals = text.find('=');
  const std::string name = text.substr(0, equals);
  const view::TEffectMethod* method = view::FindEffectMethod(name);
  if (!method) return FormatText(Tr("unknown method %s"), name.c_str());
  std::vector<int> arguments;
  // A name without "=" leaves arguments empty, which suits a method whose ArgumentCount is 0.
  if (equals != std::string::npos && !ParseIntegers(text.substr(equals + 1), arguments))
    return FormatText(Tr("%s takes integer arguments separated by commas"), name.c_str());
  if (static_cast<int>(arguments.size()) != method->ArgumentCount) {
    const unsigned long count = static_cast<unsigned long>(method->ArgumentCount);
    return FormatText(TrPlural("%1$s takes %2$lu argument", "%1$s takes %2$lu arguments", count), name.c_str(), count);
  }
  // The step owns its arguments but holds only a pointer to the method, which must outlive it.
  steps.PictureSteps.push_back(
      [method, arguments = std::move(arguments)](formats::TPicture& picture) { method->Run(picture, arguments); });
  return {};
}

std::string AddTurn(const std::string& option, const std::string& text, TEffectSteps& steps) {
  if (option == "rotate") {
    // Clockwise turns; 270 is the quarter turn anticlockwise.
    static const std::pair<const char*, int> kAngles[] = {{"90", 90},   {"180", 180},  {"270", -90},
                                                          {"-90", -90}, {"-180", 180}, {"-270", 90}};
    const auto* angle = std::ranges::find(kAngles, text, [](const auto& entry) { return std::string(entry.first); });
    if (angle == std::end(kAngles)) return Tr("--rotate takes 90, 180, 270, -90, -180 or -270");
    steps.PictureSteps.push_back(
        [turn = angle->second](formats::TPicture& picture) { view::RotateBitmap(turn, picture, picture); });
    return {};
  }
  // Any option other than "rotate" is taken as a mirror.
  if (text != "lr" && text != "tb") return Tr("--mirror takes lr or tb");
  const view::TMirrorKind kind = text == "lr" ? view::mkLeftRight : view::mkTopBottom;
  steps.PictureSteps.push_back([kind](formats::TPicture& picture) { view::MirrorPicture(picture, kind); });
  return {};
}

std::unique_ptr<formats::TBitmap> WithEffects(const formats::TPicture& picture, const TEffectSteps& steps) {
  view::TColorizerPipeline pipeline;
  pipeline.PictureOriginal().Assign(picture);
  for (const TEffectSteps::TSetting& step : steps.Settings) step.Setting->Set(pipeline, step.Value);
  for (const TEffectSteps::TPictureStep& step : steps.PictureSteps) step(pipeline.Picture());
  // PixelsOf makes a new bitmap, so the result outlives the local pipeline.
  return PixelsOf(pipeline.Picture().Bitmap());
}

}  // namespace kolbrix::cli
