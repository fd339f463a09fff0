/*
 * Decodes an 8-bit indexed picture stored as a 32-byte header, 768 palette bytes and uncompressed
 * rows. The full read and the facts query share the header parse and the row check. That check
 * compares against what remains in the stream, so both must have passed the palette before it
 * runs.
 */
#include "formats/raster/AutodeskReader.h"

#include <algorithm>

#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

constexpr uint16_t kAutodeskMagic = 37145;
constexpr int64_t kHeaderRest = 26;  // of the 32-byte header, after magic, width and height
constexpr int kColors = 256;
constexpr int64_t kPaletteSize = kColors * 3;

struct TAutodeskHeader {
  int Width = 0;
  int Height = 0;
};

TAutodeskHeader ReadHeader(TStream& stream) {
  if (stream.ReadUInt16LE() != kAutodeskMagic)
    throw Exception("Cannot load image. Only old style Autodesk images are supported.");
  TAutodeskHeader header;
  header.Width = stream.ReadUInt16LE();
  header.Height = stream.ReadUInt16LE();
  uint8_t unused[kHeaderRest];
  stream.ReadBuffer(unused, kHeaderRest);
  return header;
}

// After the palette: width raw bytes for each row.
void RequireRows(TStream& stream, const TAutodeskHeader& header) {
  // Bytes beyond the rows are accepted: 320 by 200 needs at least 64000 remaining.
  if (CheckedMul(header.Width, header.Height) > static_cast<uint64_t>(stream.Remaining())) throw EReadError();
}

// 256 entries of red, green, blue in 0 ... 63.
TPalette ReadPalette(TStream& stream) {
  uint8_t levels[kPaletteSize];
  stream.ReadBuffer(levels, sizeof levels);
  TPalette palette(kColors);
  for (int k = 0; k < kColors; ++k) {
    // Level 63 becomes 252, not 255. The clamp matters above 63: 64 gives 256, which the cast
    // alone would wrap to 0.
    const auto scaled = [&](int channel) { return static_cast<uint8_t>(std::min(levels[3 * k + channel] * 4, 255)); };
    palette[k] = {scaled(0), scaled(1), scaled(2), 0};
  }
  return palette;
}

}  // namespace

const TGraphicClass& TAutodeskGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TAutodeskGraphic>("TAutodeskGraphic", TBitmap::ClassInfo());
  return info;
}

void TAutodeskGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  const TAutodeskHeader header = ReadHeader(stream);
  const TPalette palette = ReadPalette(stream);
  // Comes before SetSize, so a header claiming more pixels than the stream holds is refused before
  // the bitmap is sized for them.
  RequireRows(stream, header);

  SetPixelFormat(pf8bit);
  SetPalette(palette);
  SetSize(header.Width, header.Height);
  for (int y = 0; y < header.Height; ++y) stream.ReadBuffer(ScanLine(y), header.Width);
}

TImageFacts ReadAutodeskFacts(TStream& stream) {
  const TAutodeskHeader header = ReadHeader(stream);
  // Checked before the seek, because a negative remainder would become huge in the unsigned cast
  // of RequireRows and pass.
  if (stream.Remaining() < kPaletteSize) throw EReadError();
  stream.Seek(kPaletteSize, soCurrent);
  RequireRows(stream, header);
  CheckFactsSize(header.Width, header.Height);
  return {.Width = header.Width, .Height = header.Height, .BitsPerPixel = 8};
}

}  // namespace kolbrix::formats
