#pragma once

#include <string>

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::cli {

// Gives the writers the converter's answers to their questions; called once, before any file is
// written (the writers may then run on several threads).
void SetUpWriters();
// The format that writes a file name's extension (any case), or none.
const formats::TFormatDescriptor* FindOutputWriter(const std::string& fileName);
// The extensions that can be written, for the usage text.
std::string WritableExtensions();

}  // namespace kolbrix::cli
