/*
 * Gives the command-line tools their shared messages, exit statuses and strict integer parsing.
 * The reporting functions return the status that belongs to them, so a caller can report and leave
 * in one statement.
 */
#include "cli/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "formats/LibraryVersions.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"

namespace kolbrix::cli {

using formats::Tr;

int FileFailed(const std::string& fileName, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", fileName.c_str(), message.c_str());
  return kExitFileFailed;
}

void FileWarning(const std::string& fileName, const std::string& message) {
  std::fprintf(stderr, "%s\n",
               formats::FormatText(Tr("%1$s: warning: %2$s"), fileName.c_str(), message.c_str()).c_str());
}

int UsageError(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n%s\n", program.c_str(), message.c_str(),
               formats::FormatText(Tr("Try '%s --help'."), program.c_str()).c_str());
  return kExitUsage;
}

int PrintVersion(const std::string& program) {
  std::printf("%s %s\n%s", program.c_str(), formats::ProgramVersion().c_str(), formats::LibraryVersions().c_str());
  return kExitOk;
}

// Leaves value untouched on failure. Empty text needs its own test because strtoll reads it as 0
// with nothing left over; "12x" fails on the remaining x, and errno is cleared first so that
// ERANGE can come only from this call.
bool ReadInt(const std::string& text, int first, int last, int& value) {
  char* end = nullptr;
  errno = 0;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || number < first || number > last) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace kolbrix::cli
