#include "ProcessPeers.h"

#include <unistd.h>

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

void TimeProcess(benchmark::State& state, const std::string& command, int64_t pixels) {
  for (auto _ : state) RunShell(command);
  state.SetItemsProcessed(state.iterations() * pixels);
}

}  // namespace kolbrix::bench
