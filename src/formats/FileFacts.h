#pragma once

#include <optional>
#include <string>

#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// What a file holds: the name of its format and its facts.
struct TFileFacts {
  std::string Format;
  TImageFacts Facts;
};

// A file's facts from its header, where the format its extension names can tell them from there;
// a file whose name lies is told as its content is, with warning set to say so. Nothing where only
// a decode can tell; raises the format's error where the header is not one of it.
std::optional<TFileFacts> ReadHeaderFacts(const std::string& fileName, std::string& warning);

// "read as JPEG: the content does not match the extension .png"; empty where contentExtension
// names no format.
std::string ContentWarning(const std::string& contentExtension, const std::string& fileName);

}  // namespace kolbrix::formats
