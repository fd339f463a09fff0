/*
 * Answers questions about a format from its descriptor: the value a writer setting takes, whether
 * an extension is the format's and is written, and the passing of a graphic to its writer.
 */
#include "formats/core/FormatDescriptor.h"

#include <stdexcept>

#include "formats/core/FileFormats.h"

namespace kolbrix::formats {

int TWriteOptions::Value(const TWriterSetting& setting) const {
  // Neither Set nor Value checks the setting's range; TWriterSetting::Accepts is the test for
  // that.
  const auto chosen = chosen_.find(setting.Name);
  return chosen == chosen_.end() ? setting.Default : chosen->second;
}

void TWriteOptions::Set(std::string_view name, int value) { chosen_.insert_or_assign(std::string(name), value); }

void TFormatDescriptor::Write(const TGraphic& image, const std::string& fileName, const TWriteOptions& options,
                              const TWriteContext& context) const {
  // A std::logic_error is not an Exception, so handlers for Exception let it pass; CanWrite tells
  // beforehand.
  if (!Writer) throw std::logic_error("the program writes no " + std::string(Name) + " files");
  Writer(image, fileName, options, context);
}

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
