// Decoding a 24-megapixel run-length SGI file and a raw P6 file, beside ImageMagick and netpbm
// converting the same files to raw pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "formats/raster/PortableMapReader.h"
#include "formats/raster/SgiReader.h"

namespace {

using namespace kolbrix::formats;

// A photograph-like 6000 x 4000 picture (ImageMagick's rose enlarged), as P6 and run-length SGI.
struct TBenchFiles {
  std::string Folder;
  std::string Ppm;
  std::string Sgi;

  TBenchFiles() {
    char pattern[] = "/tmp/kolbrix-bench-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    Folder = pattern;
    Ppm = Folder + "/picture.ppm";
    Sgi = Folder + "/picture.sgi";
    Shell("/usr/bin/convert rose: -resize '6000x4000!' -depth 8 ppm:'" + Ppm + "'");
    Shell("pnmtosgi -rle '" + Ppm + "' > '" + Sgi + "'");
  }
  ~TBenchFiles() { std::filesystem::remove_all(Folder); }

  static void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  }
};

const TBenchFiles& Files() {
  static const TBenchFiles files;
  return files;
}

template <typename TReader>
void Decode(benchmark::State& state, const std::string& fileName) {
  for (auto _ : state) {
    TReader reader;
    reader.LoadFromFile(fileName);
    benchmark::DoNotOptimize(reader.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * 6000 * 4000);
}

void Tool(benchmark::State& state, const std::string& command) {
  for (auto _ : state) TBenchFiles::Shell(command);
  state.SetItemsProcessed(state.iterations() * 6000 * 4000);
}

void BM_SgiRle_Kolbrix(benchmark::State& state) { Decode<TSGIGraphic>(state, Files().Sgi); }
void BM_SgiRle_ImageMagick(benchmark::State& state) {
  Tool(state, "/usr/bin/convert '" + Files().Sgi + "' -depth 8 rgb:/dev/null");
}
void BM_SgiRle_Netpbm(benchmark::State& state) { Tool(state, "sgitopnm '" + Files().Sgi + "' > /dev/null 2>&1"); }

void BM_RawP6_Kolbrix(benchmark::State& state) { Decode<TPPMGraphic>(state, Files().Ppm); }
void BM_RawP6_ImageMagick(benchmark::State& state) {
  Tool(state, "/usr/bin/convert '" + Files().Ppm + "' -depth 8 rgb:/dev/null");
}
void BM_RawP6_Netpbm(benchmark::State& state) { Tool(state, "pnmtopnm '" + Files().Ppm + "' > /dev/null"); }

}  // namespace

BENCHMARK(BM_SgiRle_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SgiRle_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SgiRle_Netpbm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawP6_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawP6_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawP6_Netpbm)->Unit(benchmark::kMillisecond)->UseRealTime();
