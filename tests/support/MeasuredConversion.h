// The converter run as a child process and measured by its own peak memory.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kolbrix::test {

struct TMeasuredRun {
  int Status = -1;  // the exit code, or 128 + the signal that ended it
  long PeakKilobytes = 0;
  long PeakBytes() const { return PeakKilobytes * 1024; }
};

// Keeps the calling process to its first processors available, at most count of them.
inline void KeepToProcessors(int count) {
  cpu_set_t all, kept;
  if (sched_getaffinity(0, sizeof all, &all) != 0) return;
  CPU_ZERO(&kept);
  for (int cpu = 0, added = 0; cpu < CPU_SETSIZE && added < count; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &kept);
      ++added;
    }
  sched_setaffinity(0, sizeof kept, &kept);
}

// Runs the converter with args, its output and messages discarded; processors, when not 0, is
// the most it may run on (the writers' memory grows a little with each thread). The sanitizer
// keeps no freed memory aside, so that what is freed can be taken again as without it.
inline TMeasuredRun RunMeasuredConverter(const std::vector<std::string>& args, int processors = 0) {
  std::vector<char*> argv = {const_cast<char*>(KOLBRIX_CONVERT)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(sanitizer ? sanitizer : "") + ":quarantine_size_mb=0";
  const pid_t child = fork();
  if (child == 0) {
    if (processors > 0) KeepToProcessors(processors);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    execv(KOLBRIX_CONVERT, argv.data());
    _exit(127);
  }
  TMeasuredRun run;
  rusage usage{};
  int status = 0;
  if (wait4(child, &status, 0, &usage) == child) {
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.PeakKilobytes = usage.ru_maxrss;
  }
  return run;
}

}  // namespace kolbrix::test
