#pragma once

#include <span>
#include <string_view>

#include "formats/core/FormatDescriptor.h"

namespace kolbrix::formats {

// Registers every format's extensions and clipboard formats, in the program's one order, once:
// any thread may call it, any number of times.
void RegisterFileFormats();

// Every format the program knows, by its first extension: the order in which the file dialogs,
// the converter's help and the desktop entry list them.
std::span<const TFormatDescriptor* const> FileFormatDescriptors();
// The format of an extension (any case, without the dot), or none.
const TFormatDescriptor* FindFileFormat(std::string_view extension);
// The format a file with this extension is written in, or none when no format writes it.
const TFormatDescriptor* FindFormatWriter(std::string_view extension);
// The format whose class opens or writes graphics of this class, or none.
const TFormatDescriptor* FindGraphicFormat(const TGraphicClass& graphicClass);

}  // namespace kolbrix::formats
