#pragma once

#include <string>
#include <vector>

namespace kolbrix::cli {

// The exit statuses of the command-line tools.
constexpr int kExitOk = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitUsage = 2;

// Reports a file that failed as "FILE: message" on standard error; returns kExitFileFailed.
int FileFailed(const std::string& fileName, const std::string& message);
// Reports what was wrong with a file that was converted all the same, as "FILE: warning: message".
void FileWarning(const std::string& fileName, const std::string& message);

// Reads the value that follows args[i], an integer in first ... last, and moves i onto it.
bool ReadIntOption(const std::vector<std::string>& args, size_t& i, int first, int last, int& value);

}  // namespace kolbrix::cli
