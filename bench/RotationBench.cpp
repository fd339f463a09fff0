// A quarter turn of a 24-megapixel picture as the toolbar gives it, beside a plain transpose loop
// over the same bytes into a buffer of the same size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"
#include "view/PictureTurns.h"

namespace {

using namespace kolbrix::formats;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const TPicture& Photo() {
  static const std::unique_ptr<TPicture> picture = [] {
    TBitmap bitmap(kWidth, kHeight, pf24bit);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < 3 * kWidth; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13);
    }
    auto holder = std::make_unique<TPicture>();
    holder->SetGraphic(&bitmap);
    return holder;
  }();
  return *picture;
}

void CountPixels(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight); }

void BM_Kolbrix_RotateClockwise(benchmark::State& state) {
  for (auto _ : state) {
    TPicture turned;
    kolbrix::view::RotateBitmap(90, Photo(), turned);
    benchmark::DoNotOptimize(turned.Graphic());
  }
  CountPixels(state);
}
BENCHMARK(BM_Kolbrix_RotateClockwise)->Unit(benchmark::kMillisecond);

// Row x of the turned picture takes column x of the source, read from the bottom row up.
void BM_PlainTranspose_RotateClockwise(benchmark::State& state) {
  const auto& source = *static_cast<const TBitmap*>(Photo().Graphic());
  const size_t turnedRow = TBitmap::BytesPerScanLine(kHeight, 24);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> turned(new uint8_t[turnedRow * kWidth]);
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* from = source.ScanLine(y);
      for (int x = 0; x < kWidth; ++x) std::memcpy(&turned[x * turnedRow + 3 * (kHeight - 1 - y)], from + 3 * x, 3);
    }
    benchmark::DoNotOptimize(turned.get());
  }
  CountPixels(state);
}
BENCHMARK(BM_PlainTranspose_RotateClockwise)->Unit(benchmark::kMillisecond);

}  // namespace
