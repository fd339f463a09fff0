/*
 * Answers the --document argument and gathers what the page and completion builders draw on: the
 * usage text, caught in memory by running the tool's own printer, and the extensions its operands
 * may have.
 */
#include "cli/ToolDocuments.h"

#include <cstdlib>
#include <memory>

#include "cli/CommandLine.h"
#include "cli/OutputWriters.h"
#include "formats/FormatRegistration.h"
#include "formats/core/Translation.h"

namespace kolbrix::cli {

namespace {

struct TFileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

std::optional<int> PrintRequestedDocument(const std::vector<std::string>& args, const TToolDocumentation& tool) {
  if (args.size() != 1 || !args[0].starts_with("--document=")) return std::nullopt;
  // The prefix is 11 characters long, so "--document=man" leaves "man"; an empty kind ends in the
  // usage error.
  const std::string kind = args[0].substr(11);
  std::string document;
  if (kind == "man")
    document = ManualPage(tool);
  else if (kind == "bash")
    document = BashCompletion(tool);
  else if (kind == "zsh")
    document = ZshCompletion(tool);
  else
    return UsageError(tool.Program, formats::Tr("--document must be man, bash or zsh"));
  std::fputs(document.c_str(), stdout);
  // Output is flushed here so that a failed write reaches the exit status.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFileFailed;
}

std::string UsageText(const TToolDocumentation& tool) {
  char* buffer = nullptr;
  size_t size = 0;
  {
    const std::unique_ptr<FILE, TFileCloser> out(open_memstream(&buffer, &size));
    if (!out) return "";
    tool.PrintUsage(out.get());
  }
  // buffer and size are settled only once the stream is closed, which is why it lives in the inner
  // block; the memory is malloc's and must be freed here.
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

std::vector<std::string> OperandExtensions(const TToolDocumentation& tool) {
  if (!tool.ReadsFiles) return WritableExtensionList();
  std::vector<std::string> extensions;
  for (const formats::TFormatDescriptor* format : formats::FileFormatDescriptors())
    for (const formats::TFormatExtension& own : format->Extensions) extensions.emplace_back(own.Extension);
  return extensions;
}

}  // namespace kolbrix::cli
