// The colorizer pipeline and the spatial routines on a 24-megapixel picture, beside a memcpy of the
// same bytes (the least any pass over the picture costs).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/core/Bitmap.h"
#include "view/ColorizerPipeline.h"
#include "view/EffectOperations.h"
#include "view/SpatialRoutines.h"

namespace {

using kolbrix::formats::TBitmap;
using kolbrix::view::TColorizerPipeline;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int64_t kRawBytes = int64_t{kWidth} * kHeight * 3;

// A photograph-like picture: smooth gradients with a fine texture, so that the routines see
// neither a flat area nor noise.
std::unique_ptr<TBitmap> Picture() {
  auto bitmap = std::make_unique<TBitmap>(kWidth, kHeight, kolbrix::formats::pf24bit);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* p = bitmap->ScanLine(y);
    for (int x = 0; x < kWidth; ++x, p += 3) {
      p[0] = static_cast<uint8_t>((x / 23 + y / 17) * 7 + (x ^ y) % 5);
      p[1] = static_cast<uint8_t>(y * 255 / kHeight);
      p[2] = static_cast<uint8_t>(x * 255 / kWidth + ((x / 40) % 2) * 30);
    }
  }
  return bitmap;
}

const TBitmap& SharedPicture() {
  static const std::unique_ptr<TBitmap> picture = Picture();
  return *picture;
}

void SetBytes(benchmark::State& state) { state.SetBytesProcessed(state.iterations() * kRawBytes); }

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> from(kRawBytes, 7), to(kRawBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kRawBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Re-derives the working picture with a setting that only changes the per-pixel formula.
template <typename TConfigure>
void DeriveRepeatedly(benchmark::State& state, TConfigure configure) {
  TColorizerPipeline pipeline;
  pipeline.PictureOriginal().Assign(&SharedPicture());
  configure(pipeline);
  for (auto _ : state) pipeline.SetPicInvert(!pipeline.PicInvert());
  SetBytes(state);
}

void BM_ApplyEffects_GrayAndInvert(benchmark::State& state) {
  DeriveRepeatedly(state, [](TColorizerPipeline& p) { p.SetPicGrayScale(true); });
}
BENCHMARK(BM_ApplyEffects_GrayAndInvert)->Unit(benchmark::kMillisecond);

void BM_ApplyEffects_Invert(benchmark::State& state) {
  DeriveRepeatedly(state, [](TColorizerPipeline&) {});
}
BENCHMARK(BM_ApplyEffects_Invert)->Unit(benchmark::kMillisecond);

void BM_ApplyEffects_ToneAndSaturation(benchmark::State& state) {
  DeriveRepeatedly(state, [](TColorizerPipeline& p) {
    p.SetPicContrast(40);
    p.SetPicLightness(20);
    p.SetPicSplitlight(1);
    p.SetPicSaturation(60);
  });
}
BENCHMARK(BM_ApplyEffects_ToneAndSaturation)->Unit(benchmark::kMillisecond);

void BM_ApplyEffects_ColorNoiseAndGray(benchmark::State& state) {
  DeriveRepeatedly(state, [](TColorizerPipeline& p) {
    p.SetPicColorNoise(40);
    p.SetPicGrayScale(true);
  });
}
BENCHMARK(BM_ApplyEffects_ColorNoiseAndGray)->Unit(benchmark::kMillisecond);

// Loading a new original with no effect set: the working picture shares the original's pixels,
// so nothing is copied or derived.
void BM_OriginalChanged_SharedWithoutEffects(benchmark::State& state) {
  const TBitmap& picture = SharedPicture();
  TColorizerPipeline pipeline;
  for (auto _ : state) pipeline.PictureOriginal().Assign(&picture);
  SetBytes(state);
}
BENCHMARK(BM_OriginalChanged_SharedWithoutEffects)->Unit(benchmark::kMillisecond);

// Loading a new 24-bit original with grey levels on: one derivation of every pixel.
void BM_OriginalChanged_GrayScale(benchmark::State& state) {
  const TBitmap& picture = SharedPicture();
  TColorizerPipeline pipeline;
  pipeline.SetPicGrayScale(true);
  for (auto _ : state) pipeline.PictureOriginal().Assign(&picture);
  SetBytes(state);
}
BENCHMARK(BM_OriginalChanged_GrayScale)->Unit(benchmark::kMillisecond);

// Loading a new 8-bit original with grey levels on: its conversion to 24 bits and one
// derivation.
void BM_OriginalChanged_8BitToGrayScale(benchmark::State& state) {
  static const std::unique_ptr<TBitmap> palette = [] {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(SharedPicture());
    bitmap->SetPixelFormat(kolbrix::formats::pf8bit);
    return bitmap;
  }();
  TColorizerPipeline pipeline;
  pipeline.SetPicGrayScale(true);
  for (auto _ : state) pipeline.PictureOriginal().Assign(palette.get());
  SetBytes(state);
}
BENCHMARK(BM_OriginalChanged_8BitToGrayScale)->Unit(benchmark::kMillisecond);

// Runs a routine in place on a private copy of the picture, again and again.
template <typename TRoutine>
void RoutineRepeatedly(benchmark::State& state, TRoutine routine) {
  TBitmap bitmap;
  bitmap.Assign(SharedPicture());
  bitmap.ScanLine(0);  // own the pixels before timing
  for (auto _ : state) {
    routine(bitmap);
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

using namespace kolbrix::view;

void BM_EmbossBitmap(benchmark::State& state) {
  RoutineRepeatedly(state, [](TBitmap& b) { EmbossBitmap(b, TEmbossVariant::FullCoverage); });
}
BENCHMARK(BM_EmbossBitmap)->Unit(benchmark::kMillisecond);

void BM_MosaicBitmap(benchmark::State& state) {
  RoutineRepeatedly(state, [](TBitmap& b) { MosaicBitmap(b, 8); });
}
BENCHMARK(BM_MosaicBitmap)->Unit(benchmark::kMillisecond);

void BM_SplitBlurBitmap(benchmark::State& state) {
  RoutineRepeatedly(state, [](TBitmap& b) { SplitBlurBitmap(b, 3); });
}
BENCHMARK(BM_SplitBlurBitmap)->Unit(benchmark::kMillisecond);

void BM_GaussianBlurBitmap0(benchmark::State& state) {
  RoutineRepeatedly(state, [](TBitmap& b) { GaussianBlurBitmap(b, 0); });
}
BENCHMARK(BM_GaussianBlurBitmap0)->Unit(benchmark::kMillisecond);

void BM_AntiAliasRect(benchmark::State& state) {
  RoutineRepeatedly(state, [](TBitmap& b) { AntiAliasRect(b, 0, 0, b.Width(), b.Height()); });
}
BENCHMARK(BM_AntiAliasRect)->Unit(benchmark::kMillisecond);

void BM_TraceBitmap1(benchmark::State& state) {
  RoutineRepeatedly(state, [](TBitmap& b) { TraceBitmap(b, 1); });
}
BENCHMARK(BM_TraceBitmap1)->Unit(benchmark::kMillisecond);

// The target is the picture's size (state.range(0) = 1) or half of it (2), as for large tiles.
void BM_ResampleBilinear(benchmark::State& state) {
  const int divisor = static_cast<int>(state.range(0));
  TBitmap target(kWidth / divisor, kHeight / divisor, kolbrix::formats::pf24bit);
  for (auto _ : state) {
    ResampleBilinear(SharedPicture(), target);
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}
BENCHMARK(BM_ResampleBilinear)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Setting PicTile on the loaded picture: resampling to the tile size and covering the cache.
void BM_PicTile(benchmark::State& state) {
  TColorizerPipeline pipeline;
  pipeline.PictureOriginal().Assign(&SharedPicture());
  for (auto _ : state) pipeline.SetPicTile(4);
  SetBytes(state);
}
BENCHMARK(BM_PicTile)->Unit(benchmark::kMillisecond);

// The effect image's heavier methods, each a copy of the picture and one pass.
template <typename TEffect>
void EffectRepeatedly(benchmark::State& state, TEffect effect) {
  kolbrix::formats::TPicture picture;
  picture.Assign(&SharedPicture());
  for (auto _ : state) effect(picture);
  SetBytes(state);
}

void BM_Effect_Sharpen(benchmark::State& state) {
  EffectRepeatedly(state, [](kolbrix::formats::TPicture& p) { Effect_Sharpen(p, 2); });
}
BENCHMARK(BM_Effect_Sharpen)->Unit(benchmark::kMillisecond);

void BM_Effect_Twist(benchmark::State& state) {
  EffectRepeatedly(state, [](kolbrix::formats::TPicture& p) { Effect_Twist(p, 300); });
}
BENCHMARK(BM_Effect_Twist)->Unit(benchmark::kMillisecond)->Iterations(2);

long ResidentKilobytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Peak memory of a pipeline with colour noise, measured in a fresh child process so that other
// benchmarks' memory does not count: the peak resident size above what the child started with,
// as a multiple of the picture's raw 24-bit size.
void BM_PipelinePeakMemory_ColorNoise(benchmark::State& state) {
  double ratio = 0;
  for (auto _ : state) {
    int channel[2];
    if (pipe(channel) != 0) state.SkipWithError("pipe");
    const pid_t child = fork();
    if (child == 0) {
      const long before = ResidentKilobytes();
      {
        TColorizerPipeline pipeline;
        pipeline.PictureOriginal().Assign(Picture().get());
        pipeline.SetPicColorNoise(40);
        pipeline.SetPicGrayScale(true);
      }
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      const double measured = (usage.ru_maxrss - before) * 1024.0 / kRawBytes;
      if (write(channel[1], &measured, sizeof measured) != sizeof measured) _exit(1);
      _exit(0);
    }
    close(channel[1]);
    if (read(channel[0], &ratio, sizeof ratio) != sizeof ratio) state.SkipWithError("no measurement");
    close(channel[0]);
    waitpid(child, nullptr, 0);
  }
  state.counters["peak_per_raw"] = ratio;
}
BENCHMARK(BM_PipelinePeakMemory_ColorNoise)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
