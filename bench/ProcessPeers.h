#pragma once

// Command-line tools are timed as whole processes (start-up, reading, writing and all their
// threads), beside kolbrix-convert run the same way; the benchmarks that run them say so in
// their names ("...Process").

#include <benchmark/benchmark.h>

#include <string>

namespace kolbrix::bench {

// Runs a command line through the shell; a command that fails stops the benchmarks.
void RunShell(const std::string& command);

// The converter built with the benchmarks, quoted for the shell.
std::string KolbrixConvert();

// A new folder for a benchmark's files, in memory (/dev/shm) where there is one so that writing
// a file costs no disk; removed with its files when the object goes.
class TBenchFolder {
 public:
  explicit TBenchFolder(const std::string& name);
  ~TBenchFolder();
  TBenchFolder(const TBenchFolder&) = delete;
  TBenchFolder& operator=(const TBenchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Each iteration runs the command as a whole process; items are the picture's pixels. The
// counter PeakMiB is the largest resident memory the command's processes reached, as the
// kernel counts it for the children one waits for.
void TimeProcess(benchmark::State& state, const std::string& command, int64_t pixels);

}  // namespace kolbrix::bench
