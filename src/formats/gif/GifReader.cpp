#include "formats/gif/GifReader.h"

#include <algorithm>

#include "formats/codecs/Decompressors.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Streams.h"
#include "formats/gif/GifBlocks.h"

namespace kolbrix::formats {

namespace {

constexpr uint8_t kColorTableFlag = 0x80;
constexpr uint8_t kInterlacedFlag = 0x40;

TPalette ReadColorTable(TStream& stream, uint8_t flags) {
  std::vector<TGIFColor> colors;
  if (!ReadGifColorTable(stream, 2 << (flags & 7), colors)) throw EReadError();
  TPalette palette;
  for (const TGIFColor& c : colors) palette.push_back({c.Red, c.Green, c.Blue, 0});
  return palette;
}

constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kTransparencyFlag = 0x01;
constexpr int kNoTransparency = -1;

// Read rather than sought past: a seek on a file costs a system call, and an image holds a
// sub-block for every 255 bytes.
void SkipSubBlocks(TStream& stream) {
  uint8_t block[255];
  for (uint8_t size = stream.ReadByte(); size != 0; size = stream.ReadByte()) stream.ReadBuffer(block, size);
}

// Moves past an extension; a graphic control extension states the transparent index of the
// image after it, which is kept (kNoTransparency when it states none).
void SkipExtension(TStream& stream, int& transparentIndex) {
  const uint8_t label = stream.ReadByte();
  uint8_t block[255];
  bool first = true;
  for (uint8_t size = stream.ReadByte(); size != 0; size = stream.ReadByte(), first = false) {
    stream.ReadBuffer(block, size);
    if (label == kGraphicControlLabel && first && size >= 4)
      transparentIndex = block[0] & kTransparencyFlag ? block[3] : kNoTransparency;
  }
}

void SkipColorTable(TStream& stream, uint8_t flags) {
  if (!(flags & kColorTableFlag)) return;
  const int64_t tableBytes = 3 * (int64_t{2} << (flags & 7));
  if (stream.Remaining() < tableBytes) throw EReadError();
  stream.Seek(tableBytes, soCurrent);
}

// Moves past an image's colour table and data, from just after its descriptor.
void SkipImage(TStream& stream, uint8_t flags) {
  SkipColorTable(stream, flags);
  stream.ReadByte();  // the minimum code size
  SkipSubBlocks(stream);
}

// Moves past extensions and stray bytes to the first image; false at the trailer.
bool FindImage(TStream& stream, int& transparentIndex) {
  for (;;) {
    const uint8_t block = stream.ReadByte();
    if (block == kGifImageSeparator) return true;
    if (block == kGifTrailer) return false;
    if (block == kGifExtensionIntroducer) SkipExtension(stream, transparentIndex);
  }
}

}  // namespace

const TGraphicClass& TGIFGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TGIFGraphic>("TGIFGraphic", TBitmap::ClassInfo());
  return info;
}

void TGIFGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  SetPixelFormat(pf8bit);

  uint8_t signature[6];
  stream.ReadBuffer(signature, sizeof signature);
  if (!IsGifSignature(signature)) throw Exception("Not a valid GIF file.");
  uint8_t screen[7];
  stream.ReadBuffer(screen, sizeof screen);
  TPalette palette;
  if (screen[4] & kColorTableFlag) palette = ReadColorTable(stream, screen[4]);
  int transparentIndex = kNoTransparency;
  if (!FindImage(stream, transparentIndex)) return;

  uint8_t descriptor[9];
  stream.ReadBuffer(descriptor, sizeof descriptor);
  const int width = Le16(descriptor + 4) ? Le16(descriptor + 4) : Le16(screen);
  const int height = Le16(descriptor + 6) ? Le16(descriptor + 6) : Le16(screen + 2);
  if (descriptor[8] & kColorTableFlag) palette = ReadColorTable(stream, descriptor[8]);
  const int minimumCodeSize = stream.ReadByte();
  const TGifSubBlockData data = ReadSubBlocks(stream);

  const uint64_t pixelCount = CheckedMul(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  if (pixelCount > kGifPixelsAlwaysAllowed && !GifDataCanFill(pixelCount, data.Bytes.size(), minimumCodeSize))
    throw EReadError();
  // Transparent pixels come out white, as the view shows what a picture leaves unpainted.
  if (transparentIndex >= 0 && static_cast<size_t>(transparentIndex) < palette.size())
    palette[static_cast<size_t>(transparentIndex)] = {255, 255, 255, 0};
  if (!palette.empty()) SetPalette(palette);
  SetSize(width, height);
  DecodeRows(data.Bytes, minimumCodeSize, descriptor[8] & kInterlacedFlag);
}

TImageFacts ReadGifFacts(TStream& stream) {
  uint8_t signature[6];
  stream.ReadBuffer(signature, sizeof signature);
  if (!IsGifSignature(signature)) throw Exception("Not a valid GIF file.");
  uint8_t screen[7];
  stream.ReadBuffer(screen, sizeof screen);
  SkipColorTable(stream, screen[4]);
  TImageFacts facts{.BitsPerPixel = 8, .Frames = 0};
  // A file cut inside a frame still tells what its first frame is, as it still opens.
  int transparentIndex = kNoTransparency;
  try {
    while (FindImage(stream, transparentIndex)) {
      uint8_t descriptor[9];
      stream.ReadBuffer(descriptor, sizeof descriptor);
      if (++facts.Frames == 1) {
        facts.Width = Le16(descriptor + 4) ? Le16(descriptor + 4) : Le16(screen);
        facts.Height = Le16(descriptor + 6) ? Le16(descriptor + 6) : Le16(screen + 2);
      }
      SkipImage(stream, descriptor[8]);
    }
  } catch (const EReadError&) {
    if (facts.Frames == 0) throw;
  }
  CheckFactsSize(facts.Width, facts.Height);
  facts.Frames = std::max(facts.Frames, 1);
  return facts;
}

// Straight into the bitmap's rows; rows the data do not reach stay at index 0.
void TGIFGraphic::DecodeRows(const std::vector<uint8_t>& packed, int minimumCodeSize, bool interlaced) {
  TGIFLZW decoder(minimumCodeSize);
  decoder.Restart();
  if (Empty()) return;
  const uint8_t* source = packed.data();
  const uint8_t* const end = source + packed.size();
  for (const int row : GifRowOrder(Height(), interlaced)) {
    decoder.Continue(source, ScanLine(row), static_cast<size_t>(end - source), static_cast<size_t>(Width()));
    if (decoder.ReachedEndCode() || decoder.RanOutOfData()) return;
  }
}

}  // namespace kolbrix::formats
