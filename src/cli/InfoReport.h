#pragma once

#include <string>
#include <vector>

namespace kolbrix::cli {

// --info: for each file, in the order given, "FILE: FORMAT WxH, N bits per pixel" on standard
// output, or its failure on standard error; with json, one JSON object per line on standard output,
// {"file": ..., "format": ..., "width": ..., ...} or {"file": ..., "error": ...}. Returns the exit
// status: kExitFileFailed when a file failed.
int PrintInfo(const std::vector<std::string>& files, bool json);

}  // namespace kolbrix::cli
