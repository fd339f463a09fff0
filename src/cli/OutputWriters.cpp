/*
 * Tells which format can write a file name and which extensions can be written at all, both from
 * the formats' own descriptors. WritableExtensionList feeds the joined line that NoWriterFor puts
 * in its message, so the two cannot disagree.
 */
#include "cli/OutputWriters.h"

#include <cerrno>
#include <cstdio>

#include "formats/FormatRegistration.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Translation.h"

namespace kolbrix::cli {

using namespace formats;

// Targa has no 1- or 4-bit pictures: the tools answer the question OK and say so, under their own name.
const TWriteContext& ToolWriteContext() {
  // Built at the first call and kept, so the reference stays good. The question goes to standard
  // error, apart from any picture sent to standard output.
  static const TWriteContext context{.TargaConvertQuestion = [](const std::string& question) {
    std::fprintf(stderr, "%s: %s OK\n", program_invocation_short_name, question.c_str());
    return true;
  }};
  return context;
}

const TFormatDescriptor* FindOutputWriter(const std::string& fileName) {
  const std::string extension = ExtensionOf(fileName);
  // A null result means that there is no extension.
  return extension.empty() ? nullptr : FindFormatWriter(extension);
}

std::vector<std::string> WritableExtensionList() {
  std::vector<std::string> extensions;
  // Extensions that their format does not write are left out.
  for (const TFormatDescriptor* format : FileFormatDescriptors())
    for (const TFormatExtension& entry : format->Extensions)
      if (format->Writes(entry.Extension)) extensions.emplace_back(entry.Extension);
  return extensions;
}

std::string WritableExtensions() {
  std::string list;
  for (const std::string& extension : WritableExtensionList()) list += (list.empty() ? "" : ", ") + extension;
  return list;
}

std::string NoWriterFor(const std::string& name) {
  return FormatText(Tr("no writer for %1$s (writable: %2$s)"), name.c_str(), WritableExtensions().c_str());
}

}  // namespace kolbrix::cli
