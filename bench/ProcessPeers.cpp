#include "ProcessPeers.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace kolbrix::bench {

void RunShell(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string KolbrixConvert() { return "'" KOLBRIX_CONVERT "'"; }

TBenchFolder::TBenchFolder(const std::string& name) {
  std::string pattern = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm/" : "/tmp/") + name + "-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for " + name);
  path_ = pattern;
}

TBenchFolder::~TBenchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a command line through the shell under GNU time; returns the peak resident memory, in
// kilobytes, of the processes it started. Counted by a small process of its own: a child forked
// from this large one would count this one's memory as its own until it executes.
long RunShellForPeak(const std::string& command) {
  static const TBenchFolder folder("kolbrix-bench-peak");
  static const std::string report = folder.File("peak");
  RunShell("/usr/bin/time -f %M -o " + report + " sh -c " + ShellQuoted(command));
  long peak = 0;
  if (FILE* in = std::fopen(report.c_str(), "r")) {
    if (std::fscanf(in, "%ld", &peak) != 1) peak = 0;
    std::fclose(in);
  }
  return peak;
}

}  // namespace

void TimeProcess(benchmark::State& state, const std::string& command, int64_t pixels) {
  long peak = 0;
  for (auto _ : state) peak = std::max(peak, RunShellForPeak(command));
  state.SetItemsProcessed(state.iterations() * pixels);
  state.counters["PeakMiB"] = static_cast<double>(peak) / 1024.0;
}

}  // namespace kolbrix::bench
