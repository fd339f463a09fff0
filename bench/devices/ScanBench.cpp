// A 300 dpi colour page from SANE's test device (its largest area, 200 x 200 mm), from loading
// the library to the bitmap, beside scanimage writing the same page as PNM to /dev/null.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "scan/SaneLibrary.h"
#include "scan/ScanPicture.h"
#include "scan/ScanTransfer.h"

namespace {

const std::string& TestDeviceConfig() {
  static const std::string dir = [] {
    const std::string path = "/tmp/kolbrix-bench-sane";
    if (std::system(("mkdir -p " + path).c_str()) != 0) std::abort();
    std::ofstream(path + "/dll.conf") << "test\n";
    setenv("SANE_CONFIG_DIR", path.c_str(), 1);
    return path;
  }();
  return dir;
}

void BM_ScanColourPageAt300Dpi(benchmark::State& state) {
  TestDeviceConfig();
  for (auto _ : state) {
    auto library = kolbrix::scan::TSaneLibrary::Load("libsane.so.1");
    if (!library || !library->Initialise()) return state.SkipWithError("no SANE");
    auto device = library->Open("test:0");
    if (!device) return state.SkipWithError("no test device");
    for (const auto& [name, value] : {std::pair{"mode", "Color"},
                                      {"resolution", "300"},
                                      {"br-x", "200"},
                                      {"br-y", "200"},
                                      {"test-picture", "Color pattern"}})
      device->SetOption(name, value);
    kolbrix::scan::TScanPicture picture;
    kolbrix::scan::TProgress progress;
    if (kolbrix::scan::TransferPicture(*device, picture, progress) != kolbrix::scan::TTransferResult::Picture)
      return state.SkipWithError("scan failed");
    const auto bitmap = picture.Finish();
    benchmark::DoNotOptimize(bitmap->ScanLine(0));
  }
}
BENCHMARK(BM_ScanColourPageAt300Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

// scanimage now and then hangs at the end of a scan of the test device (about once in sixty
// runs, also on its own); such a run is stopped, not counted, and run again.
void BM_ScanimagePnmToDevNull(benchmark::State& state) {
  const std::string command = "SANE_CONFIG_DIR=" + TestDeviceConfig() +
                              " timeout 10 scanimage -d test:0 --mode Color --resolution 300 -x 200 -y 200 "
                              "--test-picture 'Color pattern' --format=pnm > /dev/null";
  for (auto _ : state) {
    for (int attempt = 0;; ++attempt) {
      const auto start = std::chrono::steady_clock::now();
      const int status = std::system(command.c_str());
      if (status == 0) {
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        break;
      }
      if (attempt == 2) return state.SkipWithError("scanimage failed");
    }
  }
}
BENCHMARK(BM_ScanimagePnmToDevNull)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
