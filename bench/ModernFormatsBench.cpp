// The formats of today decoded by kolbrix-convert beside their reference tools, each as a whole
// process on a 12-megapixel photograph; the cost of converting an embedded colour profile to sRGB;
// and TIFF files that only libtiff reads beside tiff2rgba.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProcessPeers.h"
#include "formats/codecs/IccProfiles.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Streams.h"

namespace kolbrix::bench {

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// The photograph in each format, made once by the formats' own encoders.
void MakePhotos(const TBenchFolder& made) {
  const std::string photo = made.File("photo.png");
  RunShell("/usr/bin/convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
           " gradient:'#d08040'-'#3060a0' -attenuate 0.4 +noise Gaussian -blur 0x1 -depth 8 -quality 0 " + photo);
  RunShell("cwebp -quiet -q 80 " + photo + " -o " + made.File("photo.webp"));
  RunShell("avifenc -j 1 -s 8 --min 24 --max 24 " + photo + " " + made.File("photo.avif") + " > /dev/null");
  RunShell("heif-enc -q 60 " + photo + " -o " + made.File("photo.heic") + " > /dev/null");
  RunShell("cjxl --num_threads=0 -e 3 -d 1.5 " + photo + " " + made.File("photo.jxl") + " > /dev/null 2>&1");
  RunShell("/usr/bin/convert " + photo + " -compress zip " + made.File("photo.tif"));
}

const TBenchFolder& Photos() {
  static const TBenchFolder folder("modern-formats");
  [[maybe_unused]] static const bool made = (MakePhotos(folder), true);
  return folder;
}

std::string In(const std::string& name) { return Photos().File(name); }
std::string Out(const std::string& name) { return Photos().File("out-" + name); }

void BM_WebpDecode_KolbrixConvertProcess(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " " + In("photo.webp") + " " + Out("webp.bmp"), kPixels);
}
void BM_WebpDecode_DwebpProcess(benchmark::State& state) {
  TimeProcess(state, "dwebp -quiet " + In("photo.webp") + " -ppm -o " + Out("webp.ppm"), kPixels);
}
void BM_AvifDecode_KolbrixConvertProcess(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " " + In("photo.avif") + " " + Out("avif.bmp"), kPixels);
}
void BM_AvifDecode_AvifdecProcess(benchmark::State& state) {
  TimeProcess(state, "avifdec -j 1 " + In("photo.avif") + " " + Out("avif.png") + " > /dev/null", kPixels);
}
void BM_HeicDecode_KolbrixConvertProcess(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " " + In("photo.heic") + " " + Out("heic.bmp"), kPixels);
}
void BM_HeicDecode_HeifConvertProcess(benchmark::State& state) {
  TimeProcess(state, "heif-convert -q 90 " + In("photo.heic") + " " + Out("heic.jpg") + " > /dev/null", kPixels);
}
void BM_JxlDecode_KolbrixConvertProcess(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " " + In("photo.jxl") + " " + Out("jxl.bmp"), kPixels);
}
void BM_JxlDecode_DjxlProcess(benchmark::State& state) {
  TimeProcess(state, "djxl " + In("photo.jxl") + " " + Out("jxl.ppm") + " > /dev/null 2>&1", kPixels);
}
void BM_LibtiffDeflateDecode_KolbrixConvertProcess(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " " + In("photo.tif") + " " + Out("tif.bmp"), kPixels);
}
void BM_LibtiffDeflateDecode_Tiff2rgbaProcess(benchmark::State& state) {
  TimeProcess(state, "tiff2rgba -c none " + In("photo.tif") + " " + Out("rgba.tif"), kPixels);
}

// An Adobe RGB photograph of 12 megapixels converted to sRGB; items are pixels.
void BM_IccAdobeRgbToSrgb(benchmark::State& state) {
  formats::TMemoryStream profileFile;
  profileFile.LoadFromFile("/usr/share/color/icc/ghostscript/a98.icc");
  const std::vector<uint8_t> profile = profileFile.Bytes();
  formats::TBitmap stored(kWidth, kHeight, formats::pf24bit);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = stored.ScanLine(y);
    for (int x = 0; x < 3 * kWidth; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 3);
  }
  for (auto _ : state) {
    state.PauseTiming();
    formats::TBitmap pixels(kWidth, kHeight, formats::pf24bit);
    for (int y = 0; y < kHeight; ++y) std::copy_n(stored.ScanLine(y), 3 * kWidth, pixels.ScanLine(y));
    state.ResumeTiming();
    formats::ConvertToSrgb(pixels, profile);
    benchmark::DoNotOptimize(pixels.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

}  // namespace

BENCHMARK(BM_WebpDecode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebpDecode_DwebpProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AvifDecode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AvifDecode_AvifdecProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeicDecode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeicDecode_HeifConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JxlDecode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JxlDecode_DjxlProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibtiffDeflateDecode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibtiffDeflateDecode_Tiff2rgbaProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IccAdobeRgbToSrgb)->Unit(benchmark::kMillisecond);

}  // namespace kolbrix::bench
