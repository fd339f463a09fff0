/*
 * Turns the settings the formats declare into command-line options. SettingOptions groups the
 * declarations by name once, and both the synopsis and the option table walk that list, so they
 * agree in names and order. Each option checks its text and stores the number into the caller's
 * write options, which must outlive the table.
 */
#include "cli/WriterSettings.h"

#include <algorithm>

#include "cli/CommandLine.h"
#include "formats/FormatRegistration.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"

namespace kolbrix::cli {

using formats::FormatText;
using formats::Tr;
using formats::TWriterSetting;

namespace {

// The declarations of one option, in the order of the formats.
struct TSettingOption {
  std::string_view Name;
  // Pointers into the formats' own descriptors; nothing is copied, so the descriptors must stay
  // where they are.
  std::vector<const TWriterSetting*> Declarations;
};

const std::vector<TSettingOption>& SettingOptions() {
  static const std::vector<TSettingOption> options = [] {
    std::vector<TSettingOption> list;
    for (const formats::TFormatDescriptor* format : formats::FileFormatDescriptors())
      for (const TWriterSetting& setting : format->Settings) {
        // A linear search over a vector rather than a map, so that options keep the order in which
        // their names first appear.
        auto same = std::ranges::find(list, setting.Name, &TSettingOption::Name);
        if (same == list.end()) same = list.insert(list.end(), {setting.Name, {}});
        same->Declarations.push_back(&setting);
      }
    return list;
  }();
  return options;
}

// Declarations are joined by line breaks, without one at the end, and each line shows its format's
// own range, which can be wider than the range the option accepts.
std::string HelpOf(const TSettingOption& option) {
  std::string help;
  for (const TWriterSetting* setting : option.Declarations)
    help += (help.empty() ? "" : "\n") + FormatText(Tr("%1$s (%2$d to %3$d, default %4$d)"),
                                                    Tr(std::string(setting->Description).c_str()), setting->Minimum,
                                                    setting->Maximum, setting->Default);
  return help;
}

// The values every format of the option takes, and the option storing them.
TOption OptionOf(const TSettingOption& setting, formats::TWriteOptions& options) {
  // The accepted range is the overlap of the declared ones: 1 to 100 and 0 to 90 would give 1 to
  // 90.
  int first = setting.Declarations.front()->Minimum, last = setting.Declarations.front()->Maximum;
  for (const TWriterSetting* declaration : setting.Declarations) {
    first = std::max(first, declaration->Minimum);
    last = std::min(last, declaration->Maximum);
  }
  const std::string name(setting.Name);
  // The one setting people type most often has the short form other converters give it.
  const char shortForm = name == "quality" ? 'q' : 0;
  // The handler outlives this call, so it copies the name and bounds and refers only to options.
  // It returns the error message, or an empty string once the value is stored.
  return {name, shortForm, "N", HelpOf(setting), [name, first, last, &options](const std::string& text) {
            int value = 0;
            if (!ReadInt(text, first, last, value))
              return FormatText(Tr("--%1$s must be %2$d to %3$d"), name.c_str(), first, last);
            options.Set(name, value);
            return std::string();
          }};
}

}  // namespace

std::string WriterSettingsSynopsis() {
  std::string synopsis;
  for (const TSettingOption& option : SettingOptions())
    synopsis += (synopsis.empty() ? "[--" : " [--") + std::string(option.Name) + " N]";
  return synopsis;
}

std::vector<TOption> WriterSettingOptions(formats::TWriteOptions& options) {
  std::vector<TOption> table;
  for (const TSettingOption& setting : SettingOptions()) table.push_back(OptionOf(setting, options));
  return table;
}

}  // namespace kolbrix::cli
