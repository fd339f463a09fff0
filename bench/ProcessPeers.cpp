#include "ProcessPeers.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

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

// Runs a command line through the shell; returns the peak resident memory, in kilobytes, of the
// shell and the processes it waited for.
long RunShellForPeak(const std::string& command) {
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("failed: " + command);
  return usage.ru_maxrss;
}

}  // namespace

void TimeProcess(benchmark::State& state, const std::string& command, int64_t pixels) {
  long peak = 0;
  for (auto _ : state) peak = std::max(peak, RunShellForPeak(command));
  state.SetItemsProcessed(state.iterations() * pixels);
  state.counters["PeakMiB"] = static_cast<double>(peak) / 1024.0;
}

}  // namespace kolbrix::bench
