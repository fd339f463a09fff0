// A 24-megapixel photo made small: kolbrix-convert --resize as a whole process beside
// `vips thumbnail` and ImageMagick's Lanczos resize, from a JPEG and from a PNG file; and the
// resampling alone, in this process, beside MagickWand's Lanczos resize of the same pixels.
#include <benchmark/benchmark.h>
#include <wand/MagickWand.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ProcessPeers.h"
#include "formats/core/Bitmap.h"
#include "view/Resample.h"

namespace {

using namespace kolbrix::bench;
using namespace kolbrix::formats;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kSmallWidth = 1200;
constexpr int kSmallHeight = 800;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// Smooth shapes under fine grain, as a photo of a textured scene, so that the files compress as
// photos do (the JPEG holds about 8 MB).
const TBitmap& Photo() {
  static const std::unique_ptr<TBitmap> photo = [] {
    auto bitmap = std::make_unique<TBitmap>(kWidth, kHeight, pf24bit);
    std::minstd_rand grain(24);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = bitmap->ScanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        const int noise = static_cast<int>(grain() % 48);
        row[3 * x] = static_cast<uint8_t>((x / 23 + y / 31) % 200 + noise);
        row[3 * x + 1] = static_cast<uint8_t>((x * y / 9000) % 180 + noise);
        row[3 * x + 2] = static_cast<uint8_t>(255 * y / kHeight * x / kWidth / 2 + 60 + noise);
      }
    }
    return bitmap;
  }();
  return *photo;
}

// The photo as a JPEG file of quality 90 and as a PNG file, made once.
const TBenchFolder& Files() {
  static const std::unique_ptr<TBenchFolder> folder = [] {
    auto files = std::make_unique<TBenchFolder>("resize");
    Photo().SaveToFile(files->File("photo.bmp"));
    RunShell("cjpeg -quality 90 -outfile '" + files->File("photo.jpg") + "' '" + files->File("photo.bmp") + "'");
    RunShell("/usr/bin/convert '" + files->File("photo.bmp") + "' -quality 75 '" + files->File("photo.png") + "'");
    return files;
  }();
  return *folder;
}

std::string Input(const char* extension) { return "'" + Files().File(std::string("photo.") + extension) + "'"; }
std::string Output() { return "'" + Files().File("small.jpg") + "'"; }

void BM_ProcessKolbrixResize24Mp(benchmark::State& state, const char* extension) {
  TimeProcess(state,
              KolbrixConvert() + " --resize " + std::to_string(kSmallWidth) + "x" + std::to_string(kSmallHeight) + " " +
                  Input(extension) + " " + Output(),
              kPixels);
}

void BM_ProcessVipsThumbnail24Mp(benchmark::State& state, const char* extension) {
  if (std::system("command -v vips >/dev/null") != 0) {
    state.SkipWithError("vips is not installed (Debian's libvips-tools)");
    return;
  }
  TimeProcess(state,
              "vips thumbnail " + Input(extension) + " " + Output() + " " + std::to_string(kSmallWidth) + " --height " +
                  std::to_string(kSmallHeight),
              kPixels);
}

void BM_ProcessMagickResize24Mp(benchmark::State& state, const char* extension) {
  TimeProcess(state,
              "/usr/bin/convert " + Input(extension) + " -filter Lanczos -resize " + std::to_string(kSmallWidth) + "x" +
                  std::to_string(kSmallHeight) + " " + Output(),
              kPixels);
}

BENCHMARK_CAPTURE(BM_ProcessKolbrixResize24Mp, jpg, "jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProcessVipsThumbnail24Mp, jpg, "jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProcessMagickResize24Mp, jpg, "jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProcessKolbrixResize24Mp, png, "png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProcessVipsThumbnail24Mp, png, "png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProcessMagickResize24Mp, png, "png")->Unit(benchmark::kMillisecond)->UseRealTime();

// The resampling alone, on one thread and on every processor; ImageMagick's time includes taking
// the pixels into its image, a copy.
void BM_Kolbrix_Resample24Mp(benchmark::State& state) {
  const int threads = state.range(0) ? static_cast<int>(std::thread::hardware_concurrency()) : 1;
  for (auto _ : state) {
    TBitmap small;
    kolbrix::view::ResampleBitmap(Photo(), kSmallWidth, kSmallHeight, small, threads);
    benchmark::DoNotOptimize(small.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_MagickWand_Resample24Mp(benchmark::State& state) {
  MagickWandGenesis();
  SetMagickResourceLimit(ThreadResource, state.range(0) ? std::thread::hardware_concurrency() : 1);
  std::vector<uint8_t> bgr(static_cast<size_t>(kPixels) * 3);
  for (int y = 0; y < kHeight; ++y)
    std::copy_n(Photo().ScanLine(y), 3 * kWidth, bgr.begin() + static_cast<ptrdiff_t>(y) * 3 * kWidth);
  for (auto _ : state) {
    MagickWand* wand = NewMagickWand();
    MagickConstituteImage(wand, kWidth, kHeight, "BGR", CharPixel, bgr.data());
    if (MagickResizeImage(wand, kSmallWidth, kSmallHeight, LanczosFilter, 1.0) == MagickFalse)
      state.SkipWithError("ImageMagick did not resize");
    DestroyMagickWand(wand);
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

BENCHMARK(BM_Kolbrix_Resample24Mp)
    ->ArgName("all_threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MagickWand_Resample24Mp)
    ->ArgName("all_threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
