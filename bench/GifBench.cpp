// Saving a screen-sized capture as GIF (octree palette, Floyd-Steinberg, LZW) beside ImageMagick,
// the LZW coding alone beside giflib's EGifPutLine, and opening the file beside giflib's DGifSlurp.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <wand/MagickWand.h>

#include <cstring>
#include <memory>
#include <vector>

#include "DesktopPicture.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"
#include "formats/gif/GifCodec.h"
#include "formats/gif/GifEncoder.h"
#include "formats/gif/GifReader.h"

namespace {

using namespace kolbrix::formats;

constexpr int kWidth = kolbrix::bench::kDesktopWidth;
constexpr int kHeight = kolbrix::bench::kDesktopHeight;

// The reduction and dither settings come before Assign, so that they are in force when the picture
// is handed over.
std::unique_ptr<TGIFImage> SaveCommandGif() {
  auto gif = std::make_unique<TGIFImage>();
  gif->SetPaletteReduction(prOctreeSystem);
  gif->SetDitherKind(dkFloydSteinberg);
  gif->Assign(kolbrix::bench::DesktopPicture());
  return gif;
}

// Reduced once and shared: the file for the decoders is saved from it, and both LZW benchmarks
// code its first frame, so they work on identical palette indices.
const TGIFImage& ReducedGif() {
  static const std::unique_ptr<TGIFImage> gif = SaveCommandGif();
  return *gif;
}

const std::vector<uint8_t>& GifFile() {
  static const std::vector<uint8_t> file = [] {
    TMemoryStream stream;
    ReducedGif().SaveToStream(stream);
    return stream.TakeBytes();
  }();
  return file;
}

// Each iteration starts again from the 24-bit picture, so palette reduction and dithering are
// timed along with the coding.
void BM_Kolbrix_SaveScreenshotAsGif(benchmark::State& state) {
  for (auto _ : state) {
    const auto gif = SaveCommandGif();
    TMemoryStream stream;
    gif->SaveToStream(stream);
    benchmark::DoNotOptimize(stream.Bytes().data());
  }
}
BENCHMARK(BM_Kolbrix_SaveScreenshotAsGif)->Unit(benchmark::kMillisecond);

void BM_ImageMagick_SaveScreenshotAsGif(benchmark::State& state) {
  MagickWandGenesis();
  SetMagickResourceLimit(ThreadResource, 1);  // one thread, as the program's writer
  // The wand takes rows without gaps, 1920 * 3 = 5760 bytes each, so the picture is packed once
  // here, ahead of the timed loop.
  std::vector<uint8_t> bgr(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    std::memcpy(&bgr[static_cast<size_t>(y) * kWidth * 3], kolbrix::bench::DesktopPicture().ScanLine(y), kWidth * 3);
  for (auto _ : state) {
    MagickWand* wand = NewMagickWand();
    MagickConstituteImage(wand, kWidth, kHeight, "BGR", CharPixel, bgr.data());
    QuantizeInfo quantize;
    GetQuantizeInfo(&quantize);
    quantize.number_colors = 256;
    quantize.dither_method = FloydSteinbergDitherMethod;
    // Reduces the wand's own image in place, so the blob made below is coded from the dithered
    // 256-colour picture.
    QuantizeImage(&quantize, GetImageFromMagickWand(wand));
    MagickSetImageFormat(wand, "GIF");
    size_t length = 0;
    unsigned char* blob = MagickGetImageBlob(wand, &length);
    benchmark::DoNotOptimize(blob);
    MagickRelinquishMemory(blob);
    DestroyMagickWand(wand);
  }
}
BENCHMARK(BM_ImageMagick_SaveScreenshotAsGif)->Unit(benchmark::kMillisecond);

void BM_Kolbrix_LzwEncode(benchmark::State& state) {
  const TGIFSubImage& frame = ReducedGif().Images()[0];
  for (auto _ : state) {
    TMemoryStream stream;
    // Height goes before width here, the reverse of giflib's calls below.
    EncodeFrame(stream, 8, frame.ColorMap().Count(), frame.Data().data(), false, kHeight, kWidth);
    benchmark::DoNotOptimize(stream.Bytes().data());
  }
}
BENCHMARK(BM_Kolbrix_LzwEncode)->Unit(benchmark::kMillisecond);

// giflib's write callback: UserData is the vector given to EGifOpen. The full length must be
// returned, as giflib takes any other count for a failed write.
int AppendOutput(GifFileType* file, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

void BM_Giflib_LzwEncode(benchmark::State& state) {
  const TGIFSubImage& frame = ReducedGif().Images()[0];
  // GifMakeMapObject accepts only a power of two as the count, so the map has 256 entries; those
  // past the frame's own colours stay black.
  std::vector<GifColorType> colors(256);
  for (int i = 0; i < frame.ColorMap().Count(); ++i) {
    const TGIFColor c = frame.ColorMap().Color(i);
    colors[i] = {c.Red, c.Green, c.Blue};
  }
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  for (auto _ : state) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendOutput, &error);
    EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, nullptr);
    EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, map);
    for (int y = 0; y < kHeight; ++y)
      EGifPutLine(gif, const_cast<GifPixelType*>(&frame.Data()[static_cast<size_t>(y) * kWidth]), kWidth);
    // Closing writes the trailer and frees gif, so out is complete only after this call. The map
    // outlives it because giflib keeps its own copy, and is freed once after the loop.
    EGifCloseFile(gif, &error);
    benchmark::DoNotOptimize(out.data());
  }
  GifFreeMapObject(map);
}
BENCHMARK(BM_Giflib_LzwEncode)->Unit(benchmark::kMillisecond);

void BM_Kolbrix_DecodeFirstImage(benchmark::State& state) {
  for (auto _ : state) {
    TMemoryStream stream(GifFile().data(), GifFile().size());
    TGIFGraphic gif;
    gif.LoadFromStream(stream);
    benchmark::DoNotOptimize(gif.ScanLine(0));
  }
}
BENCHMARK(BM_Kolbrix_DecodeFirstImage)->Unit(benchmark::kMillisecond);

// The state behind ReadInput: a borrowed vector and the offset of the next unread byte, which
// never passes the vector's end.
struct TMemoryInput {
  const std::vector<uint8_t>* Bytes;
  size_t Position;
};

int ReadInput(GifFileType* file, GifByteType* bytes, int length) {
  auto* in = static_cast<TMemoryInput*>(file->UserData);
  // Cuts the request to what is left: with 10 bytes, position 8 and length 5, it gives 2. At the
  // end it gives 0, which giflib sees as a failed read.
  const size_t count = std::min<size_t>(static_cast<size_t>(length), in->Bytes->size() - in->Position);
  std::memcpy(bytes, in->Bytes->data() + in->Position, count);
  in->Position += count;
  return static_cast<int>(count);
}

void BM_Giflib_DecodeFirstImage(benchmark::State& state) {
  for (auto _ : state) {
    TMemoryInput input{&GifFile(), 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, ReadInput, &error);
    DGifSlurp(gif);
    // The pixels belong to gif, so they must be used before DGifCloseFile frees them.
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
}
BENCHMARK(BM_Giflib_DecodeFirstImage)->Unit(benchmark::kMillisecond);

// A 132 KB file whose one frame claims 65535 x 65535 pixels: one-bit LZW codes, far too few for
// them. Both readers refuse it before they make the frame's pixels.
const std::vector<uint8_t>& HugeClaimFile() {
  static const std::vector<uint8_t> file = [] {
    std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0,    0,    0, 0,
                                  0,   255, 255, 255, ',', 0,   0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    // Each block is a length byte of 255 and then 255 zero bytes. The 514 blocks carry 131,070
    // data bytes, or 1,048,560 one-bit codes, against 4,294,836,225 claimed pixels.
    for (int block = 0; block < 514; ++block) {
      bytes.push_back(255);
      bytes.insert(bytes.end(), 255, 0);
    }
    // A zero length ends the frame's data, and the semicolon is the GIF trailer.
    bytes.insert(bytes.end(), {0, ';'});
    return bytes;
  }();
  return file;
}

// Times a refusal from a fresh stream and reader each time. The exception is the expected result;
// a load that returns normally marks the benchmark as failed.
template <typename Reader>
void BM_Kolbrix_RefuseHugeFrame(benchmark::State& state) {
  for (auto _ : state) {
    TMemoryStream stream(HugeClaimFile().data(), HugeClaimFile().size());
    Reader reader;
    try {
      reader.LoadFromStream(stream);
      state.SkipWithError("the huge frame was read");
    } catch (const Exception&) {
    }
  }
}
BENCHMARK(BM_Kolbrix_RefuseHugeFrame<TGIFGraphic>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kolbrix_RefuseHugeFrame<TGIFImage>)->Unit(benchmark::kMicrosecond);

}  // namespace
