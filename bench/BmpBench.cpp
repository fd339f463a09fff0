// Reading and writing a 24-megapixel 24-bit BMP beside a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/BmpCodec.h"
#include "formats/core/HugePages.h"
#include "formats/core/Streams.h"

namespace {

using namespace kolbrix::formats;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const TBitmap& LargeBitmap() {
  static const std::unique_ptr<TBitmap> bitmap = [] {
    auto b = std::make_unique<TBitmap>(kWidth, kHeight, pf24bit);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = b->ScanLine(y);
      for (int x = 0; x < kWidth * 3; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13);
    }
    return b;
  }();
  return *bitmap;
}

const std::vector<uint8_t>& LargeBmpFile() {
  static const std::vector<uint8_t> bytes = [] {
    TMemoryStream stream;
    WriteBmp(LargeBitmap(), stream);
    return stream.TakeBytes();
  }();
  return bytes;
}

void BM_BmpRead(benchmark::State& state) {
  TMemoryStream stream(LargeBmpFile());
  for (auto _ : state) {
    stream.SetPosition(0);
    TBitmap bitmap;
    ReadBmp(stream, bitmap);
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(LargeBmpFile().size()));
}

void BM_BmpWrite(benchmark::State& state) {
  const TBitmap& bitmap = LargeBitmap();
  for (auto _ : state) {
    // The peer's buffer is made to measure too.
    TMemoryStream stream;
    stream.Reserve(LargeBmpFile().size());
    WriteBmp(bitmap, stream);
    benchmark::DoNotOptimize(stream.Memory());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(LargeBmpFile().size()));
}

// The peer: the same bytes copied into a buffer of their own, taken from the system as the
// reader takes its bitmap's (calloc, backed by huge pages), so that both pay the same faults.
void BM_MemcpyBmpBytes(benchmark::State& state) {
  const std::vector<uint8_t>& source = LargeBmpFile();
  for (auto _ : state) {
    const std::unique_ptr<uint8_t, decltype(&std::free)> copy(static_cast<uint8_t*>(std::calloc(source.size(), 1)),
                                                              &std::free);
    AdviseHugePages(copy.get(), source.size());
    std::memcpy(copy.get(), source.data(), source.size());
    benchmark::DoNotOptimize(copy.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}

BENCHMARK(BM_MemcpyBmpBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpWrite)->Unit(benchmark::kMillisecond);

}  // namespace
