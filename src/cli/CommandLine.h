#pragma once

#include <string>

namespace kolbrix::cli {

// The exit statuses of the command-line tools.
constexpr int kExitOk = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitUsage = 2;

// Reports a file that failed as "FILE: message" on standard error; returns kExitFileFailed.
int FileFailed(const std::string& fileName, const std::string& message);
// Reports what was wrong with a file that was converted all the same, as "FILE: warning: message".
void FileWarning(const std::string& fileName, const std::string& message);
// Reports a mistake on the command line in one line, "PROGRAM: message", and where to find the
// usage; returns kExitUsage.
int UsageError(const std::string& program, const std::string& message);
// Prints the program's name and version and those of the libraries it uses; returns kExitOk.
int PrintVersion(const std::string& program);

// Reads text, an integer in first ... last.
bool ReadInt(const std::string& text, int first, int last, int& value);

}  // namespace kolbrix::cli
