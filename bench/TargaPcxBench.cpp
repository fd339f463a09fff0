// Encoding and decoding a 24-megapixel picture as run-length Targa and as three-plane PCX, and
// decoding it as a PackBits Photoshop file: in the program's readers and writers beside a copy of
// the raw pixels; and, as whole processes, kolbrix-convert beside ImageMagick doing the same from
// and to raw pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ProcessPeers.h"
#include "formats/core/Streams.h"
#include "formats/pcx/PcxImage.h"
#include "formats/pcx/PcxReader.h"
#include "formats/raster/PsdReader.h"
#include "formats/targa/TargaCodec.h"

namespace {

using namespace kolbrix::formats;
using kolbrix::bench::KolbrixConvert;
using kolbrix::bench::RunShell;
using kolbrix::bench::TimeProcess;

// Two kinds of run share one set of input files. Decode and Encode work inside this process on the
// program's own classes, while the converter and ImageMagick runs build a shell command and hand
// it to TimeProcess. Both kinds count kPixels for each iteration, so their rates can be set side
// by side. The inputs come from Pictures(), which makes them on first use; the raw-read and memcpy
// runs give the costs to hold the others against.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// Widened before the product, so totals stay in 64 bits: 90 iterations of 24,000,000 pixels
// already pass the range of a 32-bit int.
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// A photograph-like picture (ImageMagick's rose enlarged) as raw RGB, P6, Targa, PCX and
// Photoshop files, and loaded once as a bitmap for the encoders.
class TPictures {
 public:
  // The order matters: the raw RGB file comes first because the four other files are converted
  // from it, and the Targa file must exist before picture_ loads it.
  TPictures() {
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    // The "!" makes ImageMagick ignore the aspect ratio. The 70 x 46 rose would otherwise stop at
    // 6000 x 3943, and the raw file would no longer match the size that RawInput states.
    RunShell("/usr/bin/convert rose: -resize '" + size + "!' -depth 8 rgb:'" + Path("rgb") + "'");
    const std::string raw = RawInput();
    RunShell(raw + "'" + Path("ppm") + "'");
    RunShell(raw + "-compress RLE '" + Path("tga") + "'");
    RunShell(raw + "'" + Path("pcx") + "'");
    RunShell(raw + "-compress RLE '" + Path("psd") + "'");
    // The bitmap for the encoders comes through the program's own Targa reader, so the PCX
    // encoding run depends on that reader too.
    picture_.LoadFromFile(Path("tga"));
  }

  std::string Path(const std::string& extension) const { return folder_.File("picture." + extension); }
  // A stem of its own keeps the encoders off the inputs: they write written.tga and leave
  // picture.tga as it was for the decoding runs.
  std::string Output(const std::string& extension) const { return folder_.File("written." + extension); }
  const TBitmap& Picture() const { return picture_; }
  // Raw RGB has no header, so size and depth must stand before the file name. The text ends in a
  // space, and callers append options and an output directly.
  std::string RawInput() const {
    return "/usr/bin/convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -depth 8 rgb:'" +
           Path("rgb") + "' ";
  }

 private:
  kolbrix::bench::TBenchFolder folder_{"kolbrix-targa-pcx-bench"};
  TTargaGraphic picture_;
};

// Made on the first call rather than at program start, so a run of the memcpy benchmark alone
// doesn't pay for the files. The other runs call it while they build a path or command, before
// their timing starts.
const TPictures& Pictures() {
  static const TPictures pictures;
  return pictures;
}

void CountPixels(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kPixels); }

// Each iteration uses a new reader, so the time covers its construction, the file reading, the
// decoding and the release of the pixels.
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

// Assign sits inside the timed loop, so handing the picture to the writer counts as part of
// encoding. Each iteration writes to the same path.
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

// Whole processes: reading a file (the converter reads it whole and tells its size), and writing
// one from raw pixels (the converter reads them as P6, which costs as much).
void ConverterDecodes(benchmark::State& state, const std::string& extension) {
  TimeProcess(state, KolbrixConvert() + " --info '" + Pictures().Path(extension) + "' > /dev/null", kPixels);
}

// Writing to rgb:/dev/null makes ImageMagick deliver every decoded pixel as raw bytes without any
// disk output in the time.
void ImageMagickDecodes(benchmark::State& state, const std::string& extension) {
  TimeProcess(state, "/usr/bin/convert '" + Pictures().Path(extension) + "' -depth 8 rgb:/dev/null", kPixels);
}

void ConverterEncodes(benchmark::State& state, const std::string& extension) {
  TimeProcess(state, KolbrixConvert() + " '" + Pictures().Path("ppm") + "' '" + Pictures().Output(extension) + "'",
              kPixels);
}

// The options go after the input and before the output, so that they govern how the output is
// written. Empty options leave only extra spaces, which the shell drops.
void ImageMagickEncodes(benchmark::State& state, const std::string& extension, const std::string& options) {
  TimeProcess(state, Pictures().RawInput() + options + " '" + Pictures().Output(extension) + "'", kPixels);
}

void BM_TargaRleDecode_Kolbrix(benchmark::State& state) { Decode<TTargaGraphic>(state, "tga"); }
void BM_TargaRleDecode_KolbrixConvertProcess(benchmark::State& state) { ConverterDecodes(state, "tga"); }
void BM_TargaRleDecode_ImageMagickProcess(benchmark::State& state) { ImageMagickDecodes(state, "tga"); }
void BM_TargaRleEncode_Kolbrix(benchmark::State& state) { Encode<TTargaGraphic>(state, "tga"); }
void BM_TargaRleEncode_KolbrixConvertProcess(benchmark::State& state) { ConverterEncodes(state, "tga"); }
void BM_TargaRleEncode_ImageMagickProcess(benchmark::State& state) {
  ImageMagickEncodes(state, "tga", "-compress RLE");
}
// PCX has separate classes for the two directions, TPCXGraphic here and TPCXImage for encoding,
// where Targa uses TTargaGraphic for both.
void BM_Pcx24Decode_Kolbrix(benchmark::State& state) { Decode<TPCXGraphic>(state, "pcx"); }
void BM_Pcx24Decode_KolbrixConvertProcess(benchmark::State& state) { ConverterDecodes(state, "pcx"); }
void BM_Pcx24Decode_ImageMagickProcess(benchmark::State& state) { ImageMagickDecodes(state, "pcx"); }
void BM_Pcx24Encode_Kolbrix(benchmark::State& state) { Encode<TPCXImage>(state, "pcx"); }
void BM_Pcx24Encode_KolbrixConvertProcess(benchmark::State& state) { ConverterEncodes(state, "pcx"); }
void BM_Pcx24Encode_ImageMagickProcess(benchmark::State& state) { ImageMagickEncodes(state, "pcx", ""); }
void BM_PsdPackBitsDecode_Kolbrix(benchmark::State& state) { Decode<TPSDGraphic>(state, "psd"); }
void BM_PsdPackBitsDecode_KolbrixConvertProcess(benchmark::State& state) { ConverterDecodes(state, "psd"); }
void BM_PsdPackBitsDecode_ImageMagickProcess(benchmark::State& state) { ImageMagickDecodes(state, "psd"); }
// Each tool reading raw pixels and throwing them away: its start-up and reading cost.
void BM_RawRead_KolbrixConvertProcess(benchmark::State& state) { ConverterDecodes(state, "ppm"); }
// Reads the headerless RGB file where the converter's run reads the P6 one; each is the raw input
// that the same tool gets in its encoding runs.
void BM_RawRead_ImageMagickProcess(benchmark::State& state) {
  TimeProcess(state, Pictures().RawInput() + "-depth 8 rgb:/dev/null", kPixels);
}

// The floor: one copy of the raw pixels.
void BM_RawPixels_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t> source(size_t{3} * kWidth * kHeight, 7);
  // Allocated and filled before the loop, so the time holds the copy of 72,000,000 bytes and not
  // the first touch of new memory.
  std::vector<uint8_t> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    // Makes the compiler treat the copied bytes as read, so that it can't drop the memcpy as a
    // store nobody uses.
    benchmark::ClobberMemory();
  }
  CountPixels(state);
}

}  // namespace

// Wall-clock time is used throughout because a child process does its work outside this process's
// own CPU time; the in-process runs use the same clock so that the figures compare.
BENCHMARK(BM_TargaRleDecode_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TargaRleDecode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TargaRleDecode_ImageMagickProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TargaRleEncode_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TargaRleEncode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TargaRleEncode_ImageMagickProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcx24Decode_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcx24Decode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcx24Decode_ImageMagickProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcx24Encode_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcx24Encode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcx24Encode_ImageMagickProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PsdPackBitsDecode_Kolbrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PsdPackBitsDecode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PsdPackBitsDecode_ImageMagickProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawRead_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawRead_ImageMagickProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawPixels_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
