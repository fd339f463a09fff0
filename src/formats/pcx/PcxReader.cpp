/*
 * Reads PCX files into a bitmap, or only their facts. ReadStream checks the header, looks for the
 * palette block at the end, chooses the palette, unpacks all rows into one buffer and then
 * converts them row by row to the bitmap's layout. ReadPcxFacts runs the same header and size
 * checks but unpacks nothing. Both rely on CheckHeader coming first, as the later steps trust its
 * sizes.
 */
#include "formats/pcx/PcxReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/codecs/Decompressors.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

// Only these four pairs of depth and planes are read; any other throws.
TPixelFormat FormatFor(const TPCXHeader& header) {
  if (header.BitsPerPixel == 1 && header.Planes == 1) return pf1bit;
  if (header.BitsPerPixel == 1 && header.Planes == 4) return pf4bit;
  if (header.BitsPerPixel == 8 && header.Planes == 1) return pf8bit;
  if (header.BitsPerPixel == 8 && header.Planes == 3) return pf24bit;
  throw Exception("PCX: wrong pixel format");
}

// The pixel format of a header a picture can have.
TPixelFormat CheckHeader(const TPCXHeader& header) {
  if (header.Manufacturer != 10 && header.Manufacturer != 205) throw Exception("Not a PCX or SCR file.");
  const TPixelFormat format = FormatFor(header);
  if (header.Width() <= 0 || header.Height() <= 0) throw Exception("PCX: invalid image size");
  // A line must hold the whole width: 10 pixels of 1 bit need 2 bytes, since 8 bits are too few.
  // StoreRow relies on this to stay inside its row.
  if (header.BytesPerLine * 8 < header.Width() * header.BitsPerPixel) throw Exception("PCX: invalid line length");
  return format;
}

// The bytes of the unpacked rows, when packed bytes can give them: two packed bytes give at most
// 63 pixel bytes, so a larger picture cannot come from this data.
uint64_t UnpackedSize(const TPCXHeader& header, uint64_t packedSize) {
  const uint64_t rowLength = static_cast<uint64_t>(header.RowLength());
  const uint64_t unpackedSize = CheckedMul(rowLength, header.Height());
  // Rounding up counts an odd last byte as a pair: 5 packed bytes can reach 3 × 63 = 189. Data
  // that are not run-length encoded give one byte for each byte.
  const uint64_t reachable = header.Encoding == 1 ? (packedSize + 1) / 2 * 63 : packedSize;
  // Checked before the rows are allocated, so a small file cannot claim a huge buffer. One row of
  // slack lets slightly short data through.
  if (unpackedSize > reachable + rowLength) throw Exception("PCX: image larger than its data");
  return unpackedSize;
}

TPalette RgbPalette(const uint8_t* rgb, int count) {
  TPalette palette(count);
  for (int i = 0; i < count; ++i) palette[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 0};
  return palette;
}

// The 769-byte block at the end of a 256-colour file, when it is there; the position is kept.
bool ReadPaletteBlock(TStream& stream, std::array<uint8_t, kPCXPaletteBlockSize>& block) {
  const int64_t position = stream.Position();
  // Counted from the position after the header, so header bytes are never taken for the block.
  if (stream.Remaining() < kPCXPaletteBlockSize) return false;
  stream.Seek(-kPCXPaletteBlockSize, soEnd);
  stream.ReadBuffer(block.data(), kPCXPaletteBlockSize);
  stream.SetPosition(position);
  return block[0] == kPCXPaletteMarker;
}

// Grey levels i × 16: the brightest of 16 is 240.
TPalette GreyLevels16() {
  TPalette palette(16);
  for (int i = 0; i < 16; ++i)
    palette[i] = {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(i * 16), static_cast<uint8_t>(i * 16), 0};
  return palette;
}

TPalette PaletteFor(const TPCXHeader& header, TPixelFormat format, bool hasBlock,
                    const std::array<uint8_t, kPCXPaletteBlockSize>& block, const TReadContext& context) {
  // Version 3 gets the system palette even when the header or a block holds colours.
  if (header.Version == 3 && format != pf1bit) return SystemPalette16();
  const bool grey = header.PaletteType == 2;
  switch (format) {
    case pf1bit: return MonochromePalette();
    case pf4bit: return grey ? GreyLevels16() : RgbPalette(header.Palette16.data(), 16);
    default:
      // Skips the marker byte; the 256 colours follow it. A block found wins over the grey
      // setting.
      if (hasBlock) return RgbPalette(&block[1], 256);
      if (grey) return GreyPalette(256);
      // No palette was found: the caller's hook, if set, is called, and the picture still opens
      // with a default-filled palette.
      if (context.PcxBeep) context.PcxBeep();
      return TPalette(256);
  }
}

// Planes 0 to 3 give bits 0 to 3 of each pixel, most significant bit first.
void CombinePlanes(const uint8_t* planes, int bytesPerLine, int width, uint8_t* out) {
  // Cleared first because the pixels are ORed in, two to a byte; an odd width leaves the last low
  // half 0.
  std::memset(out, 0, (width + 1) / 2);
  for (int x = 0; x < width; ++x) {
    // Pixel 10 lies in byte 1 of each plane at shift 5. Bits 1, 0, 1, 0 from planes 0 to 3 give
    // colour 5, and an even x puts it in the high half of its byte.
    const int byte = x >> 3, shift = 7 - (x & 7);
    uint8_t value = 0;
    for (int plane = 0; plane < 4; ++plane) value |= ((planes[plane * bytesPerLine + byte] >> shift) & 1) << plane;
    out[x >> 1] |= (x & 1) ? value : value << 4;
  }
}

// Takes one unpacked row, all its planes one after another, and copies only width pixels of each;
// padding up to BytesPerLine is dropped.
void StoreRow(const uint8_t* row, const TPCXHeader& header, TPixelFormat format, int width, uint8_t* out) {
  switch (format) {
    case pf1bit: std::memcpy(out, row, (width + 7) / 8); break;
    case pf4bit: CombinePlanes(row, header.BytesPerLine, width, out); break;
    case pf8bit: std::memcpy(out, row, width); break;
    default:
      for (int x = 0; x < width; ++x) {
        // The planes come as red, green, blue, and the bitmap wants blue first.
        out[3 * x] = row[2 * header.BytesPerLine + x];
        out[3 * x + 1] = row[header.BytesPerLine + x];
        out[3 * x + 2] = row[x];
      }
  }
}

}  // namespace

const TGraphicClass& TPCXGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TPCXGraphic>("TPCXGraphic", TBitmap::ClassInfo());
  return info;
}

void TPCXGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  const TPCXHeader header = TPCXHeader::Read(stream);
  const TPixelFormat format = CheckHeader(header);
  const int width = header.Width(), height = header.Height();

  std::array<uint8_t, kPCXPaletteBlockSize> block{};
  // Only 8-bit single-plane files are searched for a block. This must precede reading the pixels,
  // so that the block is kept out of the packed data.
  const bool hasBlock = format == pf8bit && ReadPaletteBlock(stream, block);
  const TPalette palette = format == pf24bit ? TPalette{} : PaletteFor(header, format, hasBlock, block, context);

  // Cannot go below zero on account of the block: hasBlock is true only when at least 769 bytes
  // remain.
  std::vector<uint8_t> packed(static_cast<size_t>(stream.Remaining() - (hasBlock ? kPCXPaletteBlockSize : 0)));
  stream.ReadBuffer(packed.data(), static_cast<int64_t>(packed.size()));
  const uint64_t rowLength = static_cast<uint64_t>(header.RowLength());
  const uint64_t unpackedSize = UnpackedSize(header, packed.size());

  // Rows the data does not reach stay black.
  std::vector<uint8_t> rows(unpackedSize);
  if (header.Encoding == 1) {
    const uint8_t* source = packed.data();
    TPCXRLE().ExpandBlock(source, rows.data(), packed.size(), rows.size());
  } else {
    std::copy_n(packed.begin(), std::min(packed.size(), rows.size()), rows.begin());
  }

  SetPixelFormat(format);
  // True-colour pictures have an empty palette here and set none.
  if (!palette.empty()) SetPalette(palette);
  SetSize(width, height);
  // Rows are rowLength apart in the buffer, which covers all planes with their padding.
  for (int y = 0; y < height; ++y) StoreRow(&rows[y * rowLength], header, format, width, ScanLine(y));
  Changed();
}

TImageFacts ReadPcxFacts(TStream& stream) {
  const TPCXHeader header = TPCXHeader::Read(stream);
  const TPixelFormat format = CheckHeader(header);
  std::array<uint8_t, kPCXPaletteBlockSize> block{};
  const bool hasBlock = format == pf8bit && ReadPaletteBlock(stream, block);
  // Called for its check alone: a picture too large for its data is refused here as in ReadStream.
  UnpackedSize(header,
               static_cast<uint64_t>(std::max<int64_t>(stream.Remaining(), 0)) - (hasBlock ? kPCXPaletteBlockSize : 0));
  return {.Width = header.Width(), .Height = header.Height(), .BitsPerPixel = header.BitsPerPixel * header.Planes};
}

}  // namespace kolbrix::formats
