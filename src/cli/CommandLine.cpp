#include "cli/CommandLine.h"

#include <cstdio>
#include <cstdlib>

namespace kolbrix::cli {

int FileFailed(const std::string& fileName, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", fileName.c_str(), message.c_str());
  return kExitFileFailed;
}

void FileWarning(const std::string& fileName, const std::string& message) {
  std::fprintf(stderr, "%s: warning: %s\n", fileName.c_str(), message.c_str());
}

bool ReadIntOption(const std::vector<std::string>& args, size_t& i, int first, int last, int& value) {
  if (i + 1 >= args.size()) return false;
  char* end = nullptr;
  const long number = std::strtol(args[++i].c_str(), &end, 10);
  if (*end != '\0' || args[i].empty() || number < first || number > last) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace kolbrix::cli
