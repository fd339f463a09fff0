#include "cli/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "formats/LibraryVersions.h"

namespace kolbrix::cli {

int FileFailed(const std::string& fileName, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", fileName.c_str(), message.c_str());
  return kExitFileFailed;
}

void FileWarning(const std::string& fileName, const std::string& message) {
  std::fprintf(stderr, "%s: warning: %s\n", fileName.c_str(), message.c_str());
}

int UsageError(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), message.c_str(), program.c_str());
  return kExitUsage;
}

int PrintVersion(const std::string& program) {
  std::printf("%s %s\n%s", program.c_str(), formats::ProgramVersion().c_str(), formats::LibraryVersions().c_str());
  return kExitOk;
}

bool ReadInt(const std::string& text, int first, int last, int& value) {
  char* end = nullptr;
  errno = 0;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || number < first || number > last) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace kolbrix::cli
