#pragma once

#include <string>
#include <vector>

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::cli {

// The writers' settings as the converter's options, --NAME N, made from the formats'
// declarations: a setting several formats declare under one name is one option.

// "[--NAME N]..." for the usage synopsis.
std::string WriterSettingsSynopsis();
// One line per declaration: the option, the description, the range and the default.
std::string WriterSettingsHelp();
bool IsWriterSetting(const std::string& argument);
// Reads the value that follows the setting args[i] into options and moves i onto it; returns
// what is wrong with it, or nothing.
std::string ReadWriterSetting(const std::vector<std::string>& args, size_t& i, formats::TWriteOptions& options);

}  // namespace kolbrix::cli
