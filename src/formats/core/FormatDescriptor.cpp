#include "formats/core/FormatDescriptor.h"

#include "formats/core/FileFormats.h"

namespace kolbrix::formats {

const TFormatExtension* TFormatDescriptor::FindExtension(std::string_view extension) const {
  const std::string wanted = LowerCase(std::string(extension));
  for (const TFormatExtension& entry : Extensions)
    if (entry.Extension == wanted) return &entry;
  return nullptr;
}

bool TFormatDescriptor::Writes(std::string_view extension) const {
  const TFormatExtension* entry = FindExtension(extension);
  return CanWrite() && entry && entry->Written;
}

}  // namespace kolbrix::formats
