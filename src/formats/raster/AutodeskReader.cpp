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

// 256 entries of red, green, blue in 0 ... 63.
TPalette ReadPalette(TStream& stream) {
  uint8_t levels[kColors * 3];
  stream.ReadBuffer(levels, sizeof levels);
  TPalette palette(kColors);
  for (int k = 0; k < kColors; ++k) {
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
  if (stream.ReadUInt16LE() != kAutodeskMagic)
    throw Exception("Cannot load image. Only old style Autodesk images are supported.");
  const int width = stream.ReadUInt16LE();
  const int height = stream.ReadUInt16LE();
  uint8_t unused[kHeaderRest];
  stream.ReadBuffer(unused, kHeaderRest);
  const TPalette palette = ReadPalette(stream);
  if (CheckedMul(width, height) > static_cast<uint64_t>(stream.Remaining())) throw EReadError();

  SetPixelFormat(pf8bit);
  SetPalette(palette);
  SetSize(width, height);
  for (int y = 0; y < height; ++y) stream.ReadBuffer(ScanLine(y), width);
}

}  // namespace kolbrix::formats
