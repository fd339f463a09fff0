// What a file holds, for 200 files of mixed formats and sizes: kolbrix-convert --info beside
// ImageMagick's identify -ping, each as one whole process over them all.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ProcessPeers.h"

namespace kolbrix::bench {
namespace {

constexpr int kFiles = 200;
const char* const kExtensions[] = {"png", "jpg", "bmp", "tif", "gif"};

// The folder of files and their names as one shell argument list, made once.
struct TInfoFiles {
  TBenchFolder Folder{"info"};
  std::string Names;

  TInfoFiles() {
    for (const char* extension : kExtensions)
      RunShell("/usr/bin/convert -size 1600x1200 plasma:fractal -seed 7 " +
               Folder.File(std::string("seed.") + extension));
    for (int i = 0; i < kFiles; ++i) {
      const std::string extension = kExtensions[i % std::size(kExtensions)];
      const std::string name = Folder.File("picture" + std::to_string(i) + "." + extension);
      RunShell("cp " + Folder.File("seed." + extension) + " " + name);
      Names += " " + name;
    }
  }
};

const TInfoFiles& Files() {
  static const auto files = std::make_unique<TInfoFiles>();
  return *files;
}

void BM_ProcessKolbrixInfo200Files(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " --info" + Files().Names + " >/dev/null", kFiles);
}
void BM_ProcessIdentifyPing200Files(benchmark::State& state) {
  TimeProcess(state, "/usr/bin/identify -ping" + Files().Names + " >/dev/null", kFiles);
}

BENCHMARK(BM_ProcessKolbrixInfo200Files)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessIdentifyPing200Files)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kolbrix::bench
