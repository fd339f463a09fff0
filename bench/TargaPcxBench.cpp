// Encoding and decoding a 24-megapixel picture as run-length Targa and as three-plane PCX, and
// decoding it as a PackBits Photoshop file, beside ImageMagick doing the same from and to raw
// pixels, and beside a copy of the raw pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/pcx/PcxReader.h"
#include "formats/pcx/PcxImage.h"
#include "formats/raster/PsdReader.h"
#include "formats/core/Streams.h"
#include "formats/targa/TargaCodec.h"

namespace {

using namespace kolbrix::formats;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

void RunShell(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A photograph-like picture (ImageMagick's rose enlarged) as raw RGB, Targa, PCX and Photoshop
// files, and loaded once as a bitmap for the encoders.
class TPictures {
 public:
  TPictures() {
    char pattern[] = "/tmp/kolbrix-targa-pcx-bench-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    folder_ = pattern;
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    RunShell("/usr/bin/convert rose: -resize '" + size + "!' -depth 8 rgb:'" + Path("rgb") + "'");
    const std::string raw = RawInput();
    RunShell(raw + "-compress RLE '" + Path("tga") + "'");
    RunShell(raw + "'" + Path("pcx") + "'");
    RunShell(raw + "-compress RLE '" + Path("psd") + "'");
    picture_.LoadFromFile(Path("tga"));
  }
  ~TPictures() { std::filesystem::remove_all(folder_); }

  std::string Path(const std::string& extension) const { return folder_ + "/picture." + extension; }
  std::string Output(const std::string& extension) const { return folder_ + "/written." + extension; }
  const TBitmap& Picture() const { return picture_; }
  std::string RawInput() const {
    return "/usr/bin/convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -depth 8 rgb:'" +
           Path("rgb") + "' ";
  }

 private:
  std::string folder_;
  TTargaGraphic picture_;
};

const TPictures& Pictures() {
  static const TPictures pictures;
  return pictures;
}

void CountPixels(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight); }

template <typename TReader>
void Decode(benchmark::State& state, const std::string& extension) {
  const std::string file = Pictures().Path(extension);
  for (auto _ : state) {
    TReader reader;
    reader.LoadFromFile(file);
    benchmark::DoNotOptimize(reader.ScanLine(0));
  }
  CountPixels(state);
}

template <typename TWriter>
void Encode(benchmark::State& state, const std::string& extension) {
  const std::string file = Pictures().Output(extension);
  for (auto _ : state) {
    TWriter writer;
    writer.Assign(Pictures().Picture());
    writer.SaveToFile(file);
  }
  CountPixels(state);
}

void Tool(benchmark::State& state, const std::string& command) {
  for (auto _ : state) RunShell(command);
  CountPixels(state);
}

void ToolDecode(benchmark::State& state, const std::string& extension) {
  Tool(state, "/usr/bin/convert '" + Pictures().Path(extension) + "' -depth 8 rgb:/dev/null");
}

void ToolEncode(benchmark::State& state, const std::string& extension, const std::string& options) {
  Tool(state, Pictures().RawInput() + options + " '" + Pictures().Output(extension) + "'");
}

void BM_TargaRleDecode_Kolbrix(benchmark::State& state) { Decode<TTargaGraphic>(state, "tga"); }
void BM_TargaRleDecode_ImageMagick(benchmark::State& state) { ToolDecode(state, "tga"); }
void BM_TargaRleEncode_Kolbrix(benchmark::State& state) { Encode<TTargaGraphic>(state, "tga"); }
void BM_TargaRleEncode_ImageMagick(benchmark::State& state) { ToolEncode(state, "tga", "-compress RLE"); }
void BM_Pcx24Decode_Kolbrix(benchmark::State& state) { Decode<TPCXGraphic>(state, "pcx"); }
void BM_Pcx24Decode_ImageMagick(benchmark::State& state) { ToolDecode(state, "pcx"); }
void BM_Pcx24Encode_Kolbrix(benchmark::State& state) { Encode<TPCXImage>(state, "pcx"); }
void BM_Pcx24Encode_ImageMagick(benchmark::State& state) { ToolEncode(state, "pcx", ""); }
void BM_PsdPackBitsDecode_Kolbrix(benchmark::State& state) { Decode<TPSDGraphic>(state, "psd"); }
void BM_PsdPackBitsDecode_ImageMagick(benchmark::State& state) { ToolDecode(state, "psd"); }
// ImageMagick reading raw pixels and throwing them away: its start-up and reading cost.
void BM_RawRead_ImageMagick(benchmark::State& state) {
  Tool(state, Pictures().RawInput() + "-depth 8 rgb:/dev/null");
}

// The floor: one copy of the raw pixels.
void BM_RawPixels_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t> source(size_t{3} * kWidth * kHeight, 7);
  std::vector<uint8_t> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  CountPixels(state);
}

}  // namespace

BENCHMARK(BM_TargaRleDecode_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TargaRleDecode_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TargaRleEncode_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TargaRleEncode_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcx24Decode_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcx24Decode_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcx24Encode_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcx24Encode_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PsdPackBitsDecode_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PsdPackBitsDecode_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawRead_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawPixels_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
