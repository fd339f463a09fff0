// PNG conversions of a 24-megapixel photograph as whole processes on four processors, beside
// vips at the same deflate level and row filter: BMP to PNG and PNG to BMP, the latter also from
// a picture with alpha, with each process's peak memory over the picture's own pixels and the
// size of the PNG file written. The converter flushes the files it writes to the disk; vips's
// bitmap files are flushed after it as well, so that both sides pay for the same. One run per
// iteration: run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true for
// the spread, the pairs interleaved.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "ProcessPeers.h"
#include "formats/core/Bitmap.h"

namespace {

using namespace kolbrix;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// vips names its filters; ours is Sub, the writer's default
constexpr char kLevel[] = "6";
constexpr char kCores[] = "taskset -c 0-3 ";

const bench::TBenchFolder& Folder() {
  static const bench::TBenchFolder folder("kolbrix-png-process");
  return folder;
}

// Soft shading, edges and a little grain: a photograph's rows, which Sub leaves mostly small.
const std::string& PhotoBmp() {
  static const std::string file = [] {
    const std::string name = Folder().File("photo.bmp");
    formats::TBitmap bitmap(kWidth, kHeight, formats::pf24bit);
    uint32_t state = 1;
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < kWidth; ++x, row += 3) {
        state = state * 1103515245 + 12345;
        const int grain = static_cast<int>(state >> 29);
        const int edge = ((x / 300 + y / 200) & 1) * 60;
        row[0] = static_cast<uint8_t>((x / 24 + y / 40 + grain + edge) & 0xFF);
        row[1] = static_cast<uint8_t>(((x + y) / 32 + grain) & 0xFF);
        row[2] = static_cast<uint8_t>((200 - y / 20 + (x * y >> 16) + grain + edge) & 0xFF);
      }
    }
    bitmap.SaveToFile(name);
    return name;
  }();
  return file;
}

// The photograph as most PNG files are: written by vips through libpng at level 6.
const std::string& PhotoPng() {
  static const std::string file = [] {
    const std::string name = Folder().File("photo.png");
    bench::RunShell("vips copy '" + PhotoBmp() + "' '" + name + "[compression=6]'");
    return name;
  }();
  return file;
}

// The photograph with its green samples as alpha, every value from clear to opaque, written by
// vips at level 6.
const std::string& PhotoWithAlphaPng() {
  static const std::string file = [] {
    const std::string name = Folder().File("photo-alpha.png");
    const std::string alpha = Folder().File("alpha.v");
    bench::RunShell("vips extract_band '" + PhotoBmp() + "' '" + alpha + "' 1");
    bench::RunShell("vips bandjoin \"" + PhotoBmp() + " " + alpha + "\" '" + name + "[compression=6]'");
    return name;
  }();
  return file;
}

// Runs the command as a whole process (the shell gives way to it) and returns its peak memory.
long PeakBytesOf(const std::string& command) {
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  rusage usage{};
  int status = 0;
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("failed: " + command);
  return usage.ru_maxrss * 1024;
}

void TimeConversion(benchmark::State& state, const std::string& command, const std::string& output,
                    double samples = 3) {
  long peak = 0;
  for (auto _ : state) peak = std::max(peak, PeakBytesOf(command));
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["peak_over_pixels"] = static_cast<double>(peak) / (samples * kWidth * kHeight);
  if (output.ends_with(".png")) state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(output));
}

void BM_ProcessKolbrixBmpToPng24Mp(benchmark::State& state) {
  const std::string out = Folder().File("kolbrix.png");
  TimeConversion(
      state, kCores + bench::KolbrixConvert() + " --png-level " + kLevel + " '" + PhotoBmp() + "' '" + out + "'", out);
}

void BM_ProcessVipsBmpToPng24Mp(benchmark::State& state) {
  const std::string out = Folder().File("vips.png");
  TimeConversion(
      state,
      std::string(kCores) + "vips copy '" + PhotoBmp() + "' '" + out + "[compression=" + kLevel + ",filter=sub]'", out);
}

void BM_ProcessKolbrixPngToBmp24Mp(benchmark::State& state) {
  const std::string out = Folder().File("kolbrix.bmp");
  TimeConversion(state, kCores + bench::KolbrixConvert() + " '" + PhotoPng() + "' '" + out + "'", out);
}

void BM_ProcessVipsPngToBmp24Mp(benchmark::State& state) {
  const std::string out = Folder().File("vips.bmp");
  TimeConversion(state, std::string(kCores) + "vips copy '" + PhotoPng() + "' '" + out + "' && sync '" + out + "'",
                 out);
}

void BM_ProcessKolbrixAlphaPngToBmp24Mp(benchmark::State& state) {
  const std::string out = Folder().File("kolbrix-alpha.bmp");
  TimeConversion(state, kCores + bench::KolbrixConvert() + " '" + PhotoWithAlphaPng() + "' '" + out + "'", out, 4);
}

// vips drops the alpha plane where the bitmap file has none, which costs less than composing it
void BM_ProcessVipsAlphaPngToBmp24Mp(benchmark::State& state) {
  const std::string out = Folder().File("vips-alpha.bmp");
  TimeConversion(state,
                 std::string(kCores) + "vips copy '" + PhotoWithAlphaPng() + "' '" + out + "' && sync '" + out + "'",
                 out, 4);
}

BENCHMARK(BM_ProcessKolbrixBmpToPng24Mp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ProcessVipsBmpToPng24Mp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ProcessKolbrixPngToBmp24Mp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ProcessVipsPngToBmp24Mp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ProcessKolbrixAlphaPngToBmp24Mp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ProcessVipsAlphaPngToBmp24Mp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
