// TIFF decoding and encoding beside libtiff, on a 24-megapixel RGB picture.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Streams.h"
#include "formats/tiff/TiffReader.h"
#include "formats/tiff/TiffWriter.h"

namespace {

using kolbrix::formats::TBitmap;

// The decoders read LZW files that libtiff writes on first use, and the encoders write the same
// picture uncompressed. PictureRgb holds the pixels in libtiff's order, and PictureBitmap holds
// them with red and blue exchanged for the program's bitmap, so both sides work on equal content.
// The LZW files stay until cleanUp is destroyed at exit, while each encoding run removes its own
// output after its loop.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// A strip of 16 rows holds 16 x 18,000 = 288,000 bytes before compression, which gives 250 strips
// for the picture.
constexpr int kRowsPerStrip = 16;

// The process id keeps two runs at the same time apart, and it stays the same within one run, so
// cleanUp can build the same names again.
std::string BenchPath(const std::string& name) { return "/tmp/kolbrix-bench-" + std::to_string(getpid()) + "-" + name; }

// A photograph-like picture: smooth gradients with a little deterministic grain.
const std::vector<uint8_t>& PictureRgb() {
  static const std::vector<uint8_t> rgb = [] {
    std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 3);
    uint32_t state = 1;
    uint8_t* p = pixels.data();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x, p += 3) {
        // A linear congruential step that relies on unsigned wrap-around at 32 bits. The fixed
        // seed gives the same picture on every run.
        state = state * 1103515245 + 12345;
        // The top three bits, a grain of 0 to 7; the low bits of such a generator repeat after
        // short periods. The first step gives 1103527590, so the first grain is 2.
        const int grain = static_cast<int>(state >> 29);
        // The mask lets bright values wrap: at x = 5999 the gradient is 254, and a grain of 7
        // makes 261, stored as 5.
        p[0] = static_cast<uint8_t>((x * 255 / kWidth + grain) & 0xFF);
        p[1] = static_cast<uint8_t>((y * 255 / kHeight + grain) & 0xFF);
        p[2] = static_cast<uint8_t>(((x + y) / 40 + grain) & 0xFF);
      }
    return pixels;
  }();
  return rgb;
}

// The tags must be set before the first strip is written, since libtiff lays out and encodes the
// strips by them.
void WriteWithLibtiff(const std::string& fileName, uint16_t compression, uint16_t predictor, uint32_t rowsPerStrip) {
  TIFF* tiff = TIFFOpen(fileName.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  // The predictor tag belongs to the codec, so it can be set only after the compression has been
  // chosen; for other compressions the argument is ignored.
  if (compression == COMPRESSION_LZW) TIFFSetField(tiff, TIFFTAG_PREDICTOR, predictor);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  const std::vector<uint8_t>& rgb = PictureRgb();
  const tmsize_t rowBytes = kWidth * 3;
  for (uint32_t row = 0, strip = 0; row < kHeight; row += rowsPerStrip, ++strip) {
    // Cuts the last strip to the rows that remain. With rowsPerStrip equal to kHeight the loop
    // runs once and writes the whole picture as one strip.
    const uint32_t rows = std::min<uint32_t>(rowsPerStrip, kHeight - row);
    TIFFWriteEncodedStrip(tiff, strip, const_cast<uint8_t*>(rgb.data() + row * rowBytes), rows * rowBytes);
  }
  TIFFClose(tiff);
}

// The first call writes both files, whichever predictor is asked for. The callers fetch the name
// before their timed loop, so this work isn't measured.
const std::string& LzwFile(uint16_t predictor) {
  static const std::string plain = [] {
    const std::string name = BenchPath("lzw.tif");
    WriteWithLibtiff(name, COMPRESSION_LZW, PREDICTOR_NONE, kRowsPerStrip);
    return name;
  }();
  static const std::string predicted = [] {
    const std::string name = BenchPath("lzw-predictor.tif");
    WriteWithLibtiff(name, COMPRESSION_LZW, PREDICTOR_HORIZONTAL, kRowsPerStrip);
    return name;
  }();
  return predictor == PREDICTOR_HORIZONTAL ? predicted : plain;
}

// The benchmark argument is the TIFF predictor value itself. A new graphic in each iteration puts
// its allocation and release into the time.
void DecodeKolbrix(benchmark::State& state) {
  const std::string& file = LzwFile(static_cast<uint16_t>(state.range(0)));
  for (auto _ : state) {
    kolbrix::formats::TTIFFGraphic tiff;
    tiff.LoadFromFile(file);
    benchmark::DoNotOptimize(tiff.ScanLine(kHeight - 1));
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The pixel buffer is allocated once and reused, so these times hold no allocation of the output.
void DecodeLibtiff(benchmark::State& state) {
  const std::string& file = LzwFile(static_cast<uint16_t>(state.range(0)));
  std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 3);
  for (auto _ : state) {
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    uint8_t* out = pixels.data();
    // Size -1 asks for the whole strip, and the returned byte count moves the output on: 250
    // strips of 288,000 bytes fill the 72,000,000-byte buffer.
    for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip)
      out += TIFFReadEncodedStrip(tiff, strip, out, -1);
    TIFFClose(tiff);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The bitmap is created once on the heap and kept until the process ends, so no destructor runs
// for it at exit.
const TBitmap& PictureBitmap() {
  static const TBitmap& bitmap = *[] {
    auto* picture = new TBitmap(kWidth, kHeight, kolbrix::formats::pf24bit);
    const std::vector<uint8_t>& rgb = PictureRgb();
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = picture->ScanLine(y);
      const uint8_t* source = rgb.data() + size_t{kWidth} * 3 * y;
      for (int x = 0; x < kWidth * 3; x += 3)
        row[x] = source[x + 2], row[x + 1] = source[x + 1], row[x + 2] = source[x];
    }
    return picture;
  }();
  return bitmap;
}

// Writing into a file stream, as libtiff writes its file.
void EncodeKolbrix(benchmark::State& state) {
  const TBitmap& bitmap = PictureBitmap();
  const std::string file = BenchPath("written-kolbrix.tif");
  for (auto _ : state) {
    // The stream lives for one iteration, so creating and closing the file is timed along with the
    // writing.
    kolbrix::formats::TFileStream stream(file, kolbrix::formats::fmCreate);
    kolbrix::formats::WriteGraphicAsTiff(stream, bitmap);
  }
  unlink(file.c_str());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The save command's way: beside the target, flushed to the disk, then renamed over it.
void SaveKolbrix(benchmark::State& state) {
  const TBitmap& bitmap = PictureBitmap();
  const std::string file = BenchPath("saved-kolbrix.tif");
  for (auto _ : state) kolbrix::formats::SaveGraphicAsTiff(file, bitmap);
  unlink(file.c_str());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void EncodeLibtiff(benchmark::State& state) {
  const std::string file = BenchPath("written-libtiff.tif");
  // The whole picture goes out as a single uncompressed strip, with opening and closing the file
  // inside the time.
  for (auto _ : state) WriteWithLibtiff(file, COMPRESSION_NONE, PREDICTOR_NONE, kHeight);
  unlink(file.c_str());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Arguments: the predictor (1 none, 2 horizontal differencing).
BENCHMARK(DecodeKolbrix)->Name("TiffDecodeLzw24MP/kolbrix")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeLibtiff)->Name("TiffDecodeLzw24MP/libtiff")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeKolbrix)->Name("TiffEncodeNone24MP/kolbrix")->Unit(benchmark::kMillisecond);
// Without UseRealTime the rate rests on CPU time, so waiting for the disk shows in the wall-clock
// column but not in the pixels per second.
BENCHMARK(SaveKolbrix)->Name("TiffEncodeNone24MP/kolbrix-safe-save")->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeLibtiff)->Name("TiffEncodeNone24MP/libtiff")->Unit(benchmark::kMillisecond);

// The files made for the decoding runs go when the program ends.
const struct TCleanUp {
  // Runs at static destruction, after the benchmarks. If the decoding runs were filtered out, the
  // files don't exist and unlink just fails without effect.
  ~TCleanUp() {
    unlink(BenchPath("lzw.tif").c_str());
    unlink(BenchPath("lzw-predictor.tif").c_str());
  }
} cleanUp;

}  // namespace
