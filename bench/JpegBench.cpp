// Decoding a JPEG photograph through TJPEGImage beside libjpeg called directly with the same
// settings (floating-point transform, blue-green-red output).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "ProcessPeers.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Streams.h"
#include "formats/jpeg/JpegCodec.h"
#include "formats/jpeg/JpegImage.h"

namespace {

using namespace kolbrix::formats;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth shapes with fine texture, as in a photograph, of width x height pixels.
std::unique_ptr<TBitmap> PhotoPixels(int width, int height) {
  auto made = std::make_unique<TBitmap>(width, height, pf24bit);
  TBitmap& bitmap = *made;
  uint32_t noise = 1;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245 + 12345;
      const int grain = static_cast<int>((noise >> 16) & 15) - 8;
      const double wave = std::sin(x * 0.01) * std::cos(y * 0.013);
      row[3 * x] = static_cast<uint8_t>(std::clamp(128 + static_cast<int>(100 * wave) + grain, 0, 255));
      row[3 * x + 1] = static_cast<uint8_t>(std::clamp((x + y) / 28 + grain, 0, 255));
      row[3 * x + 2] = static_cast<uint8_t>(std::clamp(255 - y / 12 + grain, 0, 255));
    }
  }
  return made;
}

// The photograph compressed at quality 90.
const std::vector<uint8_t>& PhotoJpeg() {
  static const std::vector<uint8_t> bytes = EncodeJpeg(*PhotoPixels(kWidth, kHeight), {90, false, false});
  return bytes;
}

// A 24-megapixel photograph as a raw PPM file, as cjpeg reads it.
const std::string& PhotoPpm() {
  static const kolbrix::bench::TBenchFolder folder("kolbrix-jpeg-bench");
  static const std::string path = [] {
    const std::unique_ptr<TBitmap> pixels = PhotoPixels(6000, 4000);
    const std::string file = folder.File("photo.ppm");
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) std::abort();
    std::fprintf(out, "P6\n6000 4000\n255\n");
    std::vector<uint8_t> rgb(6000 * 3);
    for (int y = 0; y < 4000; ++y) {
      const uint8_t* bgr = pixels->ScanLine(y);
      for (size_t x = 0; x < rgb.size(); x += 3) {
        rgb[x] = bgr[x + 2];
        rgb[x + 1] = bgr[x + 1];
        rgb[x + 2] = bgr[x];
      }
      std::fwrite(rgb.data(), 1, rgb.size(), out);
    }
    std::fclose(out);
    return file;
  }();
  return path;
}

// Whole processes, a 24-megapixel PPM to a JPEG file of quality 80 with the floating-point
// transform: cjpeg streams rows, and so does the converter; PeakMiB tells their memory.
void BM_ProcessCjpeg24MpPpm(benchmark::State& state) {
  const std::string out = PhotoPpm() + ".cjpeg.jpg";
  kolbrix::bench::TimeProcess(state, "cjpeg -dct float -quality 80 -outfile '" + out + "' '" + PhotoPpm() + "'",
                              int64_t{6000} * 4000);
}

void BM_ProcessKolbrixConvert24MpPpmToJpeg(benchmark::State& state) {
  const std::string out = PhotoPpm() + ".kolbrix.jpg";
  kolbrix::bench::TimeProcess(state, kolbrix::bench::KolbrixConvert() + " '" + PhotoPpm() + "' '" + out + "'",
                              int64_t{6000} * 4000);
}

BENCHMARK(BM_ProcessCjpeg24MpPpm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessKolbrixConvert24MpPpmToJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegDecodeTJPEGImage(benchmark::State& state) {
  TMemoryStream stream(PhotoJpeg());
  for (auto _ : state) {
    stream.SetPosition(0);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(stream);
    benchmark::DoNotOptimize(jpeg.Bitmap().ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The peer: what a program using libjpeg itself would write, into a buffer of its own.
void BM_JpegDecodeLibjpeg(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = PhotoJpeg();
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.dct_method = JDCT_FLOAT;
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    const size_t rowBytes = (info.output_width * 3 + 3) & ~size_t{3};
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[rowBytes * info.output_height]);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = pixels.get() + rowBytes * info.output_scanline;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.get());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_JpegDecodeLibjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodeTJPEGImage)->Unit(benchmark::kMillisecond);

}  // namespace
