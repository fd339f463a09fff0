// "Enregistrer" of a 1920 x 1080 capture in each of its seven formats, as the save command does
// it (the export bitmap, then the format's writer with the command's settings, into a file),
// beside ImageMagick writing the same pixels to the same format with the same settings on one
// thread.
#include <benchmark/benchmark.h>
#include <wand/MagickWand.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DesktopPicture.h"
#include "ProcessPeers.h"
#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"

namespace {

using namespace kolbrix::formats;

constexpr int kWidth = kolbrix::bench::kDesktopWidth;
constexpr int kHeight = kolbrix::bench::kDesktopHeight;

const kolbrix::bench::TBenchFolder& Folder() {
  static const kolbrix::bench::TBenchFolder folder("kolbrix-save-bench");
  return folder;
}

void CountPixels(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight); }

void BM_Kolbrix_Enregistrer(benchmark::State& state, const char* extension) {
  RegisterFileFormats();
  const TFormatDescriptor& format = *FindFormatWriter(extension);
  const std::string file = Folder().File(std::string("kolbrix.") + extension);
  for (auto _ : state) {
    TBitmap exportBitmap;
    DrawOntoWhite(kolbrix::bench::DesktopPicture(), exportBitmap);
    format.Write(exportBitmap, file, TWriteOptions{}, DefaultWriteContext());
  }
  CountPixels(state);
}

// How ImageMagick is asked to write what the program writes.
struct TMagickFormat {
  const char* Format;
  CompressionType Compression;
  size_t Quality;  // 0 for the writer's own default
};

void BM_ImageMagick_Write(benchmark::State& state, const char* extension, TMagickFormat how) {
  MagickWandGenesis();
  SetMagickResourceLimit(ThreadResource, 1);  // one thread, as the program's writers
  std::vector<uint8_t> bgr(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    std::memcpy(&bgr[static_cast<size_t>(y) * kWidth * 3], kolbrix::bench::DesktopPicture().ScanLine(y), kWidth * 3);
  const std::string file = Folder().File(std::string("magick.") + extension);
  for (auto _ : state) {
    MagickWand* wand = NewMagickWand();
    MagickConstituteImage(wand, kWidth, kHeight, "BGR", CharPixel, bgr.data());
    if (std::strcmp(how.Format, "GIF") == 0) {
      // The program's GIF: 256 colours, Floyd-Steinberg.
      QuantizeInfo quantize;
      GetQuantizeInfo(&quantize);
      quantize.number_colors = 256;
      quantize.dither_method = FloydSteinbergDitherMethod;
      QuantizeImage(&quantize, GetImageFromMagickWand(wand));
    }
    MagickSetImageFormat(wand, how.Format);
    if (how.Compression != UndefinedCompression) MagickSetImageCompression(wand, how.Compression);
    if (how.Quality) MagickSetImageCompressionQuality(wand, how.Quality);
    if (MagickWriteImage(wand, file.c_str()) == MagickFalse) state.SkipWithError("ImageMagick did not write");
    DestroyMagickWand(wand);
  }
  CountPixels(state);
}

// PNG quality 71: zlib level 7 and the Sub filter, as the program's writer; JPEG quality 80;
// run-length Targa; uncompressed TIFF.
BENCHMARK_CAPTURE(BM_Kolbrix_Enregistrer, bmp, "bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageMagick_Write, bmp, "bmp", {"BMP3", UndefinedCompression, 0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kolbrix_Enregistrer, gif, "gif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageMagick_Write, gif, "gif", {"GIF", UndefinedCompression, 0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kolbrix_Enregistrer, jpg, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageMagick_Write, jpg, "jpg", {"JPEG", UndefinedCompression, 80})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kolbrix_Enregistrer, pcx, "pcx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageMagick_Write, pcx, "pcx", {"PCX", UndefinedCompression, 0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kolbrix_Enregistrer, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageMagick_Write, png, "png", {"PNG24", UndefinedCompression, 71})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kolbrix_Enregistrer, tga, "tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageMagick_Write, tga, "tga", {"TGA", RLECompression, 0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kolbrix_Enregistrer, tif, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageMagick_Write, tif, "tif", {"TIFF", NoCompression, 0})->Unit(benchmark::kMillisecond);

}  // namespace
