#pragma once

#include <string>
#include <vector>

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::cli {

// The tools' answers to the writers' questions.
const formats::TWriteContext& ToolWriteContext();
// The format that writes a file name's extension (any case), or none.
const formats::TFormatDescriptor* FindOutputWriter(const std::string& fileName);
// The extensions that can be written, in the formats' order, and as one line for the usage text.
std::vector<std::string> WritableExtensionList();
std::string WritableExtensions();
// "no writer for NAME (writable: ...)", NAME a file or an extension such as ".xyz".
std::string NoWriterFor(const std::string& name);

}  // namespace kolbrix::cli
