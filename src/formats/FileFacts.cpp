/*
 * Reads a file's facts through the format its extension names, and falls back on the format its
 * content shows when that reader fails. FactsOf opens the file anew for each attempt, so the
 * second reader starts from the first byte.
 */
#include "formats/FileFacts.h"

#include "formats/FormatRegistration.h"
#include "formats/core/ContentSignatures.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Streams.h"
#include "formats/core/Translation.h"

namespace kolbrix::formats {

namespace {

TFileFacts FactsOf(const TFormatDescriptor& format, const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  return {std::string(format.Name), format.ReadFacts(stream)};
}

}  // namespace

std::string ContentWarning(const std::string& contentExtension, const std::string& fileName) {
  const TFormatDescriptor* format = FindFileFormat(contentExtension);
  if (!format) return "";
  return FormatText(Tr("read as %1$s: the content does not match the extension .%2$s"),
                    std::string(format->Name).c_str(), ExtensionOf(fileName).c_str());
}

std::optional<TFileFacts> ReadHeaderFacts(const std::string& fileName, std::string& warning) {
  const TFormatDescriptor* format = FindFileFormat(ExtensionOf(fileName));
  // Decided before the file is opened, so a missing file raises nothing here.
  if (!format || !format->ReadFacts) return std::nullopt;
  try {
    return FactsOf(*format, fileName);
  } catch (const Exception&) {
    const std::string content = ExtensionOfFileContent(fileName);
    const TFormatDescriptor* contentFormat = FindFileFormat(content);
    // Content of no known format, or of the one already tried, offers no second reader, so the
    // first error goes on to the caller.
    if (!contentFormat || contentFormat == format) throw;
    if (!contentFormat->ReadFacts) return std::nullopt;
    // Set before the second read, so it stays set even if that read raises.
    warning = ContentWarning(content, fileName);
    return FactsOf(*contentFormat, fileName);
  }
}

}  // namespace kolbrix::formats
