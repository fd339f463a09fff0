// Decoding a 24-megapixel run-length SGI file and a raw P6 file in the program's readers; and, as
// whole processes, kolbrix-convert reading each file beside ImageMagick and netpbm converting the
// same files to raw pixels.
#include <benchmark/benchmark.h>

#include <string>

#include "ProcessPeers.h"
#include "formats/raster/PortableMapReader.h"
#include "formats/raster/SgiReader.h"

namespace {

using namespace kolbrix::formats;
using kolbrix::bench::KolbrixConvert;
using kolbrix::bench::TimeProcess;

// Times the reading of one picture, stored as P6 and as run-length SGI, in two ways. Decode()
// loads a file with a reader class inside this process, while the benchmarks named Process pass a
// command line to TimeProcess(). Both count kPixels items per iteration, so their rates can be
// compared. Files() creates the shared inputs on first use, before the timed loop of its caller
// begins.
constexpr int64_t kPixels = int64_t{6000} * 4000;

// A photograph-like 6000 x 4000 picture (ImageMagick's rose enlarged), as P6 and run-length SGI.
struct TBenchFiles {
  // Must stay the first member: the two paths below are built from it during initialisation.
  kolbrix::bench::TBenchFolder Folder{"kolbrix-bench"};
  std::string Ppm = Folder.File("picture.ppm");
  std::string Sgi = Folder.File("picture.sgi");

  TBenchFiles() {
    // The exclamation mark forces the exact size instead of keeping the rose's proportions;
    // kPixels depends on it.
    kolbrix::bench::RunShell("/usr/bin/convert rose: -resize '6000x4000!' -depth 8 ppm:'" + Ppm + "'");
    // Made from the P6 file, so it must come second, and both files hold the same picture.
    kolbrix::bench::RunShell("pnmtosgi -rle '" + Ppm + "' > '" + Sgi + "'");
  }
};

const TBenchFiles& Files() {
  static const TBenchFiles files;
  return files;
}

template <typename TReader>
void Decode(benchmark::State& state, const std::string& fileName) {
  for (auto _ : state) {
    // A new reader for each iteration, so its construction and release are timed as well.
    TReader reader;
    reader.LoadFromFile(fileName);
    benchmark::DoNotOptimize(reader.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

// The converter reads the file whole and tells its size.
std::string ConverterReads(const std::string& file) { return KolbrixConvert() + " --info '" + file + "' > /dev/null"; }
std::string ImageMagickReads(const std::string& file) {
  // Raw samples go to the null device, so the conversion is timed without writing to a disk.
  return "/usr/bin/convert '" + file + "' -depth 8 rgb:/dev/null";
}

void BM_SgiRle_Kolbrix(benchmark::State& state) { Decode<TSGIGraphic>(state, Files().Sgi); }
void BM_SgiRle_KolbrixConvertProcess(benchmark::State& state) {
  TimeProcess(state, ConverterReads(Files().Sgi), kPixels);
}
void BM_SgiRle_ImageMagickProcess(benchmark::State& state) {
  TimeProcess(state, ImageMagickReads(Files().Sgi), kPixels);
}
void BM_SgiRle_NetpbmProcess(benchmark::State& state) {
  // Messages are discarded along with the picture.
  TimeProcess(state, "sgitopnm '" + Files().Sgi + "' > /dev/null 2>&1", kPixels);
}

void BM_RawP6_Kolbrix(benchmark::State& state) { Decode<TPPMGraphic>(state, Files().Ppm); }
void BM_RawP6_KolbrixConvertProcess(benchmark::State& state) {
  TimeProcess(state, ConverterReads(Files().Ppm), kPixels);
}
void BM_RawP6_ImageMagickProcess(benchmark::State& state) {
  TimeProcess(state, ImageMagickReads(Files().Ppm), kPixels);
}
void BM_RawP6_NetpbmProcess(benchmark::State& state) {
  TimeProcess(state, "pnmtopnm '" + Files().Ppm + "' > /dev/null", kPixels);
}

}  // namespace

// Wall time throughout, since the CPU time of this process would leave out the work of the
// commands it starts.
BENCHMARK(BM_SgiRle_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SgiRle_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SgiRle_ImageMagickProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SgiRle_NetpbmProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawP6_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawP6_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawP6_ImageMagickProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawP6_NetpbmProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
