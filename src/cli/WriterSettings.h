#pragma once

#include <string>
#include <vector>

#include "cli/OptionTable.h"
#include "formats/core/FormatDescriptor.h"

namespace kolbrix::cli {

// The writers' settings as the converter's options, --NAME N, made from the formats'
// declarations: a setting several formats declare under one name is one option.

// "[--NAME N]..." for the usage synopsis.
std::string WriterSettingsSynopsis();
// The options, one help line per declaration (description, range and default), each storing
// its value into options.
std::vector<TOption> WriterSettingOptions(formats::TWriteOptions& options);

}  // namespace kolbrix::cli
