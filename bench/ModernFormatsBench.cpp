// The formats of today decoded by kolbrix-convert beside their reference tools, each as a whole
// process on a 12-megapixel photograph; the cost of converting an embedded colour profile to sRGB;
// and TIFF files that only libtiff reads beside tiff2rgba.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProcessPeers.h"
#include "formats/codecs/ColorConversions.h"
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
  RunShell("/usr/bin/convert " + photo + " -compress zip -define tiff:tile-geometry=256x256 " +
           made.File("photo-tiled.tif"));
  RunShell("/usr/bin/convert " + photo + " -depth 16 -compress lzw " + made.File("photo-16-bit.tif"));
  const std::string profiles =
      " -profile /usr/share/color/icc/ghostscript/srgb.icc -profile /usr/share/color/icc/ghostscript/default_cmyk.icc";
  RunShell("/usr/bin/convert " + photo + profiles + " -quality 90 " + made.File("photo-cmyk.jpg"));
  RunShell("/usr/bin/convert " + made.File("photo-cmyk.jpg") + " +profile '*' " +
           made.File("photo-cmyk-unprofiled.jpg"));
}

const TBenchFolder& Photos() {
  static const TBenchFolder folder("modern-formats");
  [[maybe_unused]] static const bool made = (MakePhotos(folder), true);
  return folder;
}

std::string In(const std::string& name) { return Photos().File(name); }
std::string Out(const std::string& name) { return Photos().File("out-" + name); }

// A run that reads no picture: what starting the program costs, beside a small C tool's start.
void BM_StartUp_KolbrixConvertVersionProcess(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " --version > /dev/null", 1);
}
void BM_StartUp_DwebpVersionProcess(benchmark::State& state) { TimeProcess(state, "dwebp -version > /dev/null", 1); }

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
  // Y4M, so that avifdec spends nothing on compressing its output.
  TimeProcess(state, "avifdec -j 1 " + In("photo.avif") + " " + Out("avif.y4m") + " > /dev/null", kPixels);
}
void BM_HeicDecode_KolbrixConvertProcess(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " " + In("photo.heic") + " " + Out("heic.bmp"), kPixels);
}
void BM_HeicDecode_HeifConvertProcess(benchmark::State& state) {
  // Y4M, the one output of heif-convert that costs no encoding.
  TimeProcess(state, "heif-convert " + In("photo.heic") + " " + Out("heic.y4m") + " > /dev/null", kPixels);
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
void BM_LibtiffTiledDecode_KolbrixConvertProcess(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " " + In("photo-tiled.tif") + " " + Out("tiled.bmp"), kPixels);
}
void BM_LibtiffTiledDecode_Tiff2rgbaProcess(benchmark::State& state) {
  TimeProcess(state, "tiff2rgba -c none " + In("photo-tiled.tif") + " " + Out("tiled-rgba.tif"), kPixels);
}
// A CMYK photograph with its profile, and the same inks without one: the difference is the
// profile's conversion of the inks in a real picture.
void BM_CmykJpegDecode_KolbrixConvertProcess(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " " + In("photo-cmyk.jpg") + " " + Out("cmyk.bmp"), kPixels);
}
void BM_CmykJpegDecodeUnprofiled_KolbrixConvertProcess(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " " + In("photo-cmyk-unprofiled.jpg") + " " + Out("cmyk-unprofiled.bmp"),
              kPixels);
}
// 16-bit LZW samples, which our own reader takes.
void BM_Tiff16BitLzwDecode_KolbrixConvertProcess(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " " + In("photo-16-bit.tif") + " " + Out("16-bit.bmp"), kPixels);
}
void BM_Tiff16BitLzwDecode_Tiff2rgbaProcess(benchmark::State& state) {
  TimeProcess(state, "tiff2rgba -c none " + In("photo-16-bit.tif") + " " + Out("16-bit-rgba.tif"), kPixels);
}

// Bytes that vary along rows and down columns, as a photograph's do.
void FillPhoto(formats::TBitmap& photo) {
  const int rowBytes = photo.BytesPerScanLine();
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = photo.ScanLine(y);
    for (int x = 0; x < rowBytes; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 3);
  }
}

std::vector<uint8_t> ProfileFile(const std::string& name) {
  formats::TMemoryStream profileFile;
  profileFile.LoadFromFile("/usr/share/color/icc/ghostscript/" + name);
  return profileFile.Bytes();
}

// A photograph of 12 megapixels converted to sRGB in place through the profile it embeds: an
// Adobe RGB one, and a grey one stored as libtiff's path stores grey, in 24-bit pixels of equal
// channels (an 8-bit grey picture converts only its palette); items are pixels.
void ConvertPhotoInPlace(benchmark::State& state, formats::TPixelFormat format, const std::string& profileName) {
  const std::vector<uint8_t> profile = ProfileFile(profileName);
  formats::TBitmap stored(kWidth, kHeight, format);
  FillPhoto(stored);
  for (auto _ : state) {
    state.PauseTiming();
    formats::TBitmap pixels(kWidth, kHeight, format);
    for (int y = 0; y < kHeight; ++y) std::copy_n(stored.ScanLine(y), stored.BytesPerScanLine(), pixels.ScanLine(y));
    state.ResumeTiming();
    formats::ConvertToSrgb(pixels, profile);
    benchmark::DoNotOptimize(pixels.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_IccAdobeRgbToSrgb(benchmark::State& state) { ConvertPhotoInPlace(state, formats::pf24bit, "a98.icc"); }
void BM_IccGreyToSrgb(benchmark::State& state) { ConvertPhotoInPlace(state, formats::pf24bit, "sgray.icc"); }

// The inks of a CMYK photograph of 12 megapixels turned into sRGB colours through its profile,
// row by row as the readers decode them, and, for the cost the profile adds, through the fixed
// conversion the readers use without one; items are pixels.
void BM_IccCmykToSrgb(benchmark::State& state) {
  const formats::TInkConverter inks(ProfileFile("default_cmyk.icc"), {});
  formats::TBitmap stored(kWidth, kHeight, formats::pf32bit);
  FillPhoto(stored);
  formats::TBitmap pixels(kWidth, kHeight, formats::pf24bit);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) inks.ToBgr(stored.ScanLine(y), pixels.ScanLine(y), kWidth);
    benchmark::DoNotOptimize(pixels.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_CmykToRgbWithoutProfile(benchmark::State& state) {
  formats::TBitmap stored(kWidth, kHeight, formats::pf32bit);
  FillPhoto(stored);
  formats::TBitmap pixels(kWidth, kHeight, formats::pf24bit);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* in = stored.ScanLine(y);
      uint8_t* out = pixels.ScanLine(y);
      for (int x = 0; x < kWidth; ++x, in += 4, out += 3) {
        const formats::TRgb rgb = formats::CmykToRgb8(in[0], in[1], in[2], in[3]);
        out[0] = rgb.Blue, out[1] = rgb.Green, out[2] = rgb.Red;
      }
    }
    benchmark::DoNotOptimize(pixels.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

}  // namespace

BENCHMARK(BM_StartUp_KolbrixConvertVersionProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUp_DwebpVersionProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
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
BENCHMARK(BM_LibtiffTiledDecode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibtiffTiledDecode_Tiff2rgbaProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CmykJpegDecode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CmykJpegDecodeUnprofiled_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiff16BitLzwDecode_KolbrixConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiff16BitLzwDecode_Tiff2rgbaProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IccAdobeRgbToSrgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IccGreyToSrgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IccCmykToSrgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CmykToRgbWithoutProfile)->Unit(benchmark::kMillisecond);

}  // namespace kolbrix::bench
