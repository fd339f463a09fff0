#include "cli/WriterSettings.h"

#include <algorithm>

#include "cli/CommandLine.h"
#include "formats/FormatRegistration.h"

namespace kolbrix::cli {

using formats::TWriterSetting;

namespace {

// The declarations of one option, in the order of the formats.
struct TSettingOption {
  std::string_view Name;
  std::vector<const TWriterSetting*> Declarations;
};

const std::vector<TSettingOption>& SettingOptions() {
  static const std::vector<TSettingOption> options = [] {
    std::vector<TSettingOption> list;
    for (const formats::TFormatDescriptor* format : formats::FileFormatDescriptors())
      for (const TWriterSetting& setting : format->Settings) {
        auto same = std::ranges::find(list, setting.Name, &TSettingOption::Name);
        if (same == list.end()) same = list.insert(list.end(), {setting.Name, {}});
        same->Declarations.push_back(&setting);
      }
    return list;
  }();
  return options;
}

const TSettingOption* FindOption(const std::string& argument) {
  if (!argument.starts_with("--")) return nullptr;
  const auto found = std::ranges::find(SettingOptions(), argument.substr(2), &TSettingOption::Name);
  return found == SettingOptions().end() ? nullptr : &*found;
}

std::string OptionText(const TSettingOption& option) { return "--" + std::string(option.Name) + " N"; }

}  // namespace

std::string WriterSettingsSynopsis() {
  std::string synopsis;
  for (const TSettingOption& option : SettingOptions())
    synopsis += (synopsis.empty() ? "[" : " [") + OptionText(option) + "]";
  return synopsis;
}

std::string WriterSettingsHelp() {
  size_t width = 0;
  for (const TSettingOption& option : SettingOptions()) width = std::max(width, OptionText(option).size());
  std::string help;
  for (const TSettingOption& option : SettingOptions())
    for (const TWriterSetting* setting : option.Declarations) {
      const std::string lead = setting == option.Declarations.front() ? OptionText(option) : "";
      help += "  " + lead + std::string(width + 2 - lead.size(), ' ') + std::string(setting->Description) + " (" +
              std::to_string(setting->Minimum) + " to " + std::to_string(setting->Maximum) + ", default " +
              std::to_string(setting->Default) + ")\n";
    }
  return help;
}

bool IsWriterSetting(const std::string& argument) { return FindOption(argument) != nullptr; }

std::string ReadWriterSetting(const std::vector<std::string>& args, size_t& i, formats::TWriteOptions& options) {
  const TSettingOption& option = *FindOption(args[i]);
  // The values every format of the option takes.
  int first = option.Declarations.front()->Minimum, last = option.Declarations.front()->Maximum;
  for (const TWriterSetting* setting : option.Declarations) {
    first = std::max(first, setting->Minimum);
    last = std::min(last, setting->Maximum);
  }
  int value = 0;
  if (!ReadIntOption(args, i, first, last, value))
    return "--" + std::string(option.Name) + " must be " + std::to_string(first) + " to " + std::to_string(last);
  options.Set(option.Name, value);
  return "";
}

}  // namespace kolbrix::cli
