// PNG decoding and encoding of a 24-megapixel picture beside libpng, libspng and stb_image, with
// libdeflate's one-call inflate of the same image data as the floor and zlib's streaming inflate,
// which the reader uses to hold no more than a block of rows, beside it.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <png.h>
#include <spng.h>
#include <stb/stb_image.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Streams.h"
#include "formats/png/PngCodec.h"

namespace {

using namespace kolbrix::formats;

// Times PNG decoding and encoding on synthetic pictures that are generated and encoded once per
// process and then shared by the benchmarks. PictureRgb() and PictureIndices() make the samples,
// EncodeWithLibpng() turns them into PNG bytes in memory, and File() hands out the variant that a
// TFile value names. The decoders read those bytes back, while the two inflate benchmarks strip
// them to the bare zlib stream first. The encoders start from the same colour samples and report
// the size of their output as file_bytes.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kLevel = 7;

// Smooth shading with a little grain, as a photograph or a screen capture of one.
const std::vector<uint8_t>& PictureRgb() {
  static const std::vector<uint8_t> rgb = [] {
    std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 3);
    uint32_t state = 1;
    uint8_t* p = pixels.data();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x, p += 3) {
        // The unsigned state wraps at 32 bits, so each run yields the same picture. The top three
        // bits give a grain of 0 to 7, shared by the three samples: the first state is 1103527590,
        // its grain 2, and the first pixel 2, 2, 202.
        state = state * 1103515245 + 12345;
        const int grain = static_cast<int>(state >> 29);
        p[0] = static_cast<uint8_t>((x / 24 + y / 40 + grain) & 0xFF);
        p[1] = static_cast<uint8_t>(((x + y) / 32 + grain) & 0xFF);
        // The product stays within int (5999 * 3999 = 23990001, shifted to 366). Sums above 255
        // wrap: the last pixel has 200 - 199 + 366 = 367 before grain, which leaves 111.
        p[2] = static_cast<uint8_t>((200 - y / 20 + (x * y >> 16) + grain) & 0xFF);
      }
    return pixels;
  }();
  return rgb;
}

// Bands of a 64-colour palette with dithered edges.
const std::vector<uint8_t>& PictureIndices() {
  static const std::vector<uint8_t> indices = [] {
    std::vector<uint8_t> pixels(size_t{kWidth} * kHeight);
    // The term (x ^ y) & 3 shifts a band's edge by up to three pixels: in row 0, pixel 87 counts
    // as 90 and gets index 1, 88 still gets 0, and 89 gets 1. The remainder keeps indices inside
    // the palette, as 66 + 19 = 85 becomes 21 at the last pixel.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        pixels[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(((x + ((x ^ y) & 3)) / 90 + y / 200) % 64);
    return pixels;
  }();
  return indices;
}

std::vector<png_color> Palette64() {
  std::vector<png_color> palette(64);
  // Red rises to 252 and green falls to 66 without wrapping, while blue wraps from entry 7 on (259
  // becomes 3). Red alone keeps the 64 entries distinct.
  for (int i = 0; i < 64; ++i)
    palette[i] = {static_cast<png_byte>(i * 4), static_cast<png_byte>(255 - i * 3), static_cast<png_byte>(i * 37)};
  return palette;
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  // The pointer is the one given to png_set_write_fn, so it must be a vector of bytes.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The files decoded: colour rows written with the writer's Sub filter, colour rows written with
// libpng's own choice of filter for each row (as most PNG files are), and palette indices.
enum class TFile { RgbSub, RgbAdaptive, Palette };

// libpng at the writer's settings: Sub filter (or libpng's adaptive choice), deflate level 7,
// zlib's default strategy.
std::vector<uint8_t> EncodeWithLibpng(const std::vector<uint8_t>& pixels, bool palette, int filters = PNG_FILTER_SUB) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No error callbacks are given, so libpng reports a failure by jumping back here, where setjmp
  // then returns non-zero. It must be set before the calls below, which can fail.
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng failed");
  png_set_write_fn(png, &out, AppendToVector, nullptr);
  png_set_IHDR(png, info, kWidth, kHeight, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const std::vector<png_color> colours = Palette64();
  // A palette image needs its PLTE chunk ahead of the image data, so the colours are set before
  // png_write_info.
  if (palette) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  // One filter flag forces that filter on every row; several let libpng choose row by row. Palette
  // rows get Sub too, since File() leaves the default in place.
  png_set_filter(png, 0, filters);
  png_set_compression_level(png, kLevel);
  // Left to itself, libpng picks Z_FILTERED when row filters are on, which would compress
  // differently.
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_write_info(png, info);
  const size_t stride = size_t{kWidth} * (palette ? 1 : 3);
  for (int y = 0; y < kHeight; ++y) png_write_row(png, pixels.data() + y * stride);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The first call encodes all three files, whichever kind is asked for. They live until the program
// ends, so callers may keep references and pointers into them.
const std::vector<uint8_t>& File(TFile kind) {
  static const std::vector<uint8_t> rgb = EncodeWithLibpng(PictureRgb(), false);
  static const std::vector<uint8_t> adaptive = EncodeWithLibpng(PictureRgb(), false, PNG_ALL_FILTERS);
  static const std::vector<uint8_t> palette = EncodeWithLibpng(PictureIndices(), true);
  return kind == TFile::RgbSub ? rgb : kind == TFile::RgbAdaptive ? adaptive : palette;
}

// Bytes of one row's samples, 18000 or 6000, without the filter byte that precedes each row in the
// inflated data.
size_t RowBytes(TFile kind) { return size_t{kWidth} * (kind == TFile::Palette ? 1 : 3); }

struct TMemoryReader {
  const std::vector<uint8_t>& Bytes;
  size_t Position = 0;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* reader = static_cast<TMemoryReader*>(png_get_io_ptr(png));
  // libpng expects exactly the length it asks for. png_error does not return, so a short file
  // never reaches the copy.
  if (reader->Position + length > reader->Bytes.size()) png_error(png, "short file");
  std::memcpy(data, reader->Bytes.data() + reader->Position, length);
  reader->Position += length;
}

void DecodeKolbrix(benchmark::State& state, TFile kind) {
  TMemoryStream stream(File(kind));
  for (auto _ : state) {
    // The previous iteration left the stream past the data it read, so each load starts by
    // rewinding.
    stream.SetPosition(0);
    TPNGObject png;
    png.LoadFromStream(stream);
    benchmark::DoNotOptimize(png.Width());
  }
}

// The samples as they are stored (no expansion), as the program's planes hold them.
void DecodeLibpng(benchmark::State& state, TFile kind) {
  // Allocated once outside the loop, so the iterations reuse the same memory.
  std::vector<uint8_t> pixels(RowBytes(kind) * kHeight);
  for (auto _ : state) {
    TMemoryReader reader{File(kind)};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng failed");
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    // The files are not interlaced, so a single pass over the rows yields the final samples.
    for (int y = 0; y < kHeight; ++y) png_read_row(png, pixels.data() + y * RowBytes(kind), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void DecodeSpng(benchmark::State& state, TFile kind) {
  std::vector<uint8_t> pixels(RowBytes(kind) * kHeight);
  for (auto _ : state) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, File(kind).data(), File(kind).size());
    // SPNG_FMT_PNG keeps the stored layout, three bytes a pixel or one palette index, which is
    // what the buffer is sized for.
    if (spng_decode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_PNG, 0) != 0)
      throw std::runtime_error("spng failed");
    spng_ctx_free(ctx);
    benchmark::DoNotOptimize(pixels.data());
  }
}

// stb_image always expands a palette to colours.
void DecodeStb(benchmark::State& state, TFile kind) {
  for (auto _ : state) {
    int width, height, channels;
    // The last argument 0 keeps the channel count the image has. The library allocates the result
    // anew in each iteration, so that cost is part of the time.
    stbi_uc* pixels =
        stbi_load_from_memory(File(kind).data(), static_cast<int>(File(kind).size()), &width, &height, &channels, 0);
    if (!pixels) throw std::runtime_error("stb_image failed");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}

// The image data of a file, the IDAT chunks joined.
std::vector<uint8_t> CompressedImageData(TFile kind) {
  std::vector<uint8_t> compressed;
  const std::vector<uint8_t>& file = File(kind);
  // Chunks start after the 8-byte signature, each with 12 bytes around its data: length, type and
  // CRC. IHDR has 13 bytes of data, so the second chunk is at 8 + 12 + 13 = 33. An empty IEND ends
  // exactly at the file's end, hence <=.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = (uint32_t{file[at]} << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    // The IDAT chunks are consecutive pieces of one zlib stream, so they are joined in file order
    // and cannot be inflated separately.
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
      compressed.insert(compressed.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
    at += 12 + length;
  }
  return compressed;
}

// The floor: inflating the image data alone in one call, without CRCs, filters or conversion.
void InflateOnly(benchmark::State& state, TFile kind) {
  const std::vector<uint8_t> compressed = CompressedImageData(kind);
  // One filter byte per row is added: 18001 * 4000 = 72004000 bytes for colour. The size must be
  // exact, because libdeflate, given no place to return the actual size, fails when the output is
  // shorter.
  std::vector<uint8_t> rows((RowBytes(kind) + 1) * kHeight);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    if (libdeflate_zlib_decompress(decompressor, compressed.data(), compressed.size(), rows.data(), rows.size(),
                                   nullptr) != LIBDEFLATE_SUCCESS)
      throw std::runtime_error("inflate failed");
    benchmark::DoNotOptimize(rows.data());
  }
  libdeflate_free_decompressor(decompressor);
}

// zlib's inflate into a window of 128 KB at a time, as the reader takes its rows.
void InflateStreamed(benchmark::State& state, TFile kind) {
  const std::vector<uint8_t> compressed = CompressedImageData(kind);
  std::vector<uint8_t> window(128 * 1024);
  for (auto _ : state) {
    // Zeroed fields make zlib use its own allocator.
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = static_cast<uInt>(compressed.size());
    int code = Z_OK;
    // Each turn overwrites the window, about 550 turns for a colour file. Z_OK means there is more
    // to come; input that ends early gives Z_BUF_ERROR, which leaves the loop and fails the check
    // below.
    while (code == Z_OK) {
      z.next_out = window.data();
      z.avail_out = static_cast<uInt>(window.size());
      code = inflate(&z, Z_NO_FLUSH);
    }
    inflateEnd(&z);
    if (code != Z_STREAM_END) throw std::runtime_error("inflate failed");
    benchmark::DoNotOptimize(window.data());
  }
}

// On as many threads as the benchmark's argument says.
void EncodeKolbrix(benchmark::State& state) {
  TBitmap bitmap(kWidth, kHeight, pf24bit);
  const std::vector<uint8_t>& rgb = PictureRgb();
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      // The samples are red first, while the bitmap's rows take blue first.
      row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
    }
  }
  size_t bytes = 0;
  for (auto _ : state) {
    TPNGObject png;
    png.SetThreads(static_cast<int>(state.range(0)));
    png.Assign(bitmap);
    TMemoryStream out;
    png.SaveToStream(out);
    // The size is kept from the last iteration, for the counter set after the loop.
    bytes = out.Bytes().size();
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void EncodeLibpng(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) bytes = EncodeWithLibpng(PictureRgb(), false).size();
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

BENCHMARK_CAPTURE(DecodeKolbrix, rgb, TFile::RgbSub)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeLibpng, rgb, TFile::RgbSub)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeSpng, rgb, TFile::RgbSub)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeStb, rgb, TFile::RgbSub)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InflateOnly, rgb, TFile::RgbSub)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InflateStreamed, rgb, TFile::RgbSub)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeKolbrix, rgb_adaptive, TFile::RgbAdaptive)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeLibpng, rgb_adaptive, TFile::RgbAdaptive)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeSpng, rgb_adaptive, TFile::RgbAdaptive)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeStb, rgb_adaptive, TFile::RgbAdaptive)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InflateOnly, rgb_adaptive, TFile::RgbAdaptive)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InflateStreamed, rgb_adaptive, TFile::RgbAdaptive)->Unit(benchmark::kMillisecond);
// Here stb_image puts out three bytes a pixel, while libpng and libspng put out one.
BENCHMARK_CAPTURE(DecodeKolbrix, palette, TFile::Palette)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeLibpng, palette, TFile::Palette)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeSpng, palette, TFile::Palette)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeStb, palette, TFile::Palette)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InflateOnly, palette, TFile::Palette)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InflateStreamed, palette, TFile::Palette)->Unit(benchmark::kMillisecond);
// Wall time is used because the main thread's CPU time would leave out work done on other threads.
// The arguments 1 and 4 are the thread counts that state.range(0) returns.
BENCHMARK(EncodeKolbrix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Arg(1)->Arg(4);
BENCHMARK(EncodeLibpng)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
