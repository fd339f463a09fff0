#include "formats/raster/CutReader.h"

#include <algorithm>
#include <filesystem>

#include "formats/codecs/Decompressors.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

// The palette file is made of 512-byte blocks; no entry runs across the end of a block.
constexpr int64_t kPaletteBlock = 512;
constexpr int64_t kLastEntryStart = 506;
constexpr int64_t kPaletteCountOffset = 12;
constexpr int64_t kFirstEntryOffset = 40;
constexpr int64_t kEntrySize = 6;
constexpr int kMaxColors = 256;
// Each row holds its 2-byte length and its 0 byte; a 2-byte run gives at most 127 pixels.
constexpr uint64_t kRowOverhead = 3;
constexpr uint64_t kMaxRunLength = 127;

// The largest palette file: the blocks that hold its header and the most entries it can have.
// Anything larger is no palette and is not read.
constexpr int64_t MostPaletteFileBytes() {
  int64_t position = kFirstEntryOffset;
  for (int i = 0; i < kMaxColors; ++i) {
    if (position % kPaletteBlock > kLastEntryStart) position += kPaletteBlock - position % kPaletteBlock;
    position += kEntrySize;
  }
  return (position + kPaletteBlock - 1) / kPaletteBlock * kPaletteBlock;
}

// Entries of three 16-bit values red, green, blue, of which the low bytes are the colour.
TPalette ReadPaletteFile(const std::string& fileName) {
  std::error_code failed;
  const auto bytes = std::filesystem::file_size(fileName, failed);
  if (failed || bytes > static_cast<uint64_t>(MostPaletteFileBytes()))
    throw Exception(FormatText("Fichier de palette incorrect : %s", fileName.c_str()));
  TMemoryStream file;
  file.LoadFromFile(fileName);
  file.SetPosition(kPaletteCountOffset);
  const int count = std::min<int>(file.ReadUInt16LE() + 1, kMaxColors);
  TPalette palette(static_cast<size_t>(count));
  int64_t position = kFirstEntryOffset;
  for (TPaletteEntry& entry : palette) {
    if (position % kPaletteBlock > kLastEntryStart) position += kPaletteBlock - position % kPaletteBlock;
    file.SetPosition(position);
    entry.peRed = static_cast<uint8_t>(file.ReadUInt16LE());
    entry.peGreen = static_cast<uint8_t>(file.ReadUInt16LE());
    entry.peBlue = static_cast<uint8_t>(file.ReadUInt16LE());
    position += kEntrySize;
  }
  return palette;
}

struct TCutHeader {
  int Width = 0;
  int Height = 0;
};

TCutHeader ReadHeader(TStream& stream) {
  TCutHeader header;
  header.Width = stream.ReadUInt16LE();
  header.Height = stream.ReadUInt16LE();
  stream.ReadUInt16LE();  // reserved
  return header;
}

// Every row takes at least its length, its end and the packets that fill its width.
void RequireRows(const TCutHeader& header, uint64_t rowBytesInFile) {
  const uint64_t rowBytes =
      kRowOverhead + 2 * ((static_cast<uint64_t>(header.Width) + kMaxRunLength - 1) / kMaxRunLength);
  if (CheckedMul(rowBytes, header.Height) > rowBytesInFile) throw EReadError();
}

}  // namespace

const TGraphicClass& TCUTGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TCUTGraphic>("TCUTGraphic", TBitmap::ClassInfo());
  return info;
}

void TCUTGraphic::ReadFile(const std::string& fileName, const TReadContext& context) {
  paletteFileName_ = std::filesystem::path(fileName).replace_extension(".pal").string();
  TBitmap::ReadFile(fileName, context);
}

void TCUTGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  const TCutHeader header = ReadHeader(stream);
  std::error_code ignored;
  const bool hasPalette = !paletteFileName_.empty() && std::filesystem::is_regular_file(paletteFileName_, ignored);
  const TPalette palette = hasPalette ? ReadPaletteFile(paletteFileName_) : GreyPalette(kMaxColors);

  TMemoryStream rows;
  rows.LoadFromStream(stream);
  RequireRows(header, static_cast<uint64_t>(rows.Size()));

  SetPixelFormat(pf8bit);
  SetPalette(palette);
  SetSize(header.Width, header.Height);
  const uint8_t* source = rows.Memory();
  const uint8_t* const end = source + rows.Size();
  TCUTRLE decoder;
  for (int y = 0; y < header.Height; ++y) {
    if (end - source < 2) throw EReadError();
    source += 2;  // the row's length, not needed
    decoder.ExpandBlock(source, ScanLine(y), static_cast<size_t>(end - source), static_cast<size_t>(header.Width));
  }
}

TImageFacts ReadCutFacts(TStream& stream) {
  const TCutHeader header = ReadHeader(stream);
  RequireRows(header, static_cast<uint64_t>(std::max<int64_t>(stream.Remaining(), 0)));
  CheckFactsSize(header.Width, header.Height);
  return {.Width = header.Width, .Height = header.Height, .BitsPerPixel = 8};
}

}  // namespace kolbrix::formats
