/*
 * Reads and writes Targa pictures. Both readers, the full decode and the quick size query, parse
 * the same fixed-length header, refuse the types and depths they cannot hold, and weigh the stated
 * size against the bytes left in the stream. The stream is used strictly in file order: header, ID
 * text, colour map, pixels, so each step relies on the one before having consumed exactly its
 * part. Saving first makes a copy in a depth Targa can store, then writes header, ID, map and
 * run-length rows from the top down.
 */
#include "formats/targa/TargaCodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "formats/codecs/Decompressors.h"
#include "formats/core/ByteOrder.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Palettes.h"
#include "formats/core/SafeFileWriter.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

constexpr int kHeaderSize = 18;
constexpr uint8_t kTopDownBit = 0x20;
constexpr int kMaxPacketPixels = 128;
constexpr const char* kInvalidImage = "Targa: invalid image";
constexpr const char* kWriteFailed = "Targa: could not write image data";

struct TTargaHeader {
  uint8_t IdLength = 0;
  uint8_t ColorMapType = 0;
  uint8_t ImageType = 0;
  uint16_t MapFirst = 0;
  uint16_t MapLength = 0;
  uint8_t MapEntrySize = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t Depth = 0;
  uint8_t Descriptor = 0;

  bool Grey() const { return ImageType == 3 || ImageType == 11; }
  bool ColorMapped() const { return ImageType == 1 || ImageType == 9; }
  // Meaningful once FormatFor has accepted the type, when it stands for 9, 10 or 11.
  bool RunLength() const { return ImageType >= 9; }
  // Rounds up to whole bytes: a depth of 15 gives (15 + 7) / 8 = 2, the same as 16.
  int BytesPerPixel() const { return (Depth + 7) / 8; }
  int MapEntryBytes() const { return (MapEntrySize + 7) / 8; }
};

TTargaHeader ReadHeader(TStream& stream) {
  std::array<uint8_t, kHeaderSize> b;
  stream.ReadBuffer(b.data(), b.size());
  TTargaHeader h;
  h.IdLength = b[0];
  h.ColorMapType = b[1];
  h.ImageType = b[2];
  h.MapFirst = Le16(&b[3]);
  h.MapLength = Le16(&b[5]);
  h.MapEntrySize = b[7];
  // Bytes 8 to 11 hold the picture's origin in the Targa layout and are not used here.
  h.Width = Le16(&b[12]);
  h.Height = Le16(&b[14]);
  h.Depth = b[16];
  h.Descriptor = b[17];
  return h;
}

// Chooses the bitmap format whose pixels have the same bytes as the file's, since rows are later
// stored without conversion. Throws for whatever cannot be stored that way, so both readers call
// it before they trust the other header fields.
TPixelFormat FormatFor(const TTargaHeader& header) {
  // Bit 3 marks run-length data and the low three bits the kind of picture. Type 10 gives 2 both
  // ways and passes; type 18 gives 2 here but 18 with bit 3 cleared, so it is refused.
  const uint8_t type = header.ImageType & 7;
  if (type < 1 || type > 3 || (header.ImageType & ~uint8_t{8}) != type)
    throw Exception("Targa: unsupported image type");
  if (header.Depth == 8) return pf8bit;
  if (type == 2) {
    if (header.Depth == 15 || header.Depth == 16) return pf15bit;
    if (header.Depth == 24) return pf24bit;
    if (header.Depth == 32) return pf32bit;
  }
  throw Exception("Targa: unsupported pixel depth");
}

// Map entries are stored blue, green, red. A fourth byte, if present, is ignored.
TPaletteEntry MapEntry(const uint8_t* p, int entryBytes) {
  if (entryBytes >= 3) return {p[2], p[1], p[0], 0};
  // Two-byte entries hold five bits per colour, each moved to the top of its byte: 0x7FFF becomes
  // 248, 248, 248.
  const unsigned v = p[0] | (entryBytes > 1 ? p[1] << 8 : 0);
  return {static_cast<uint8_t>((v & 31744) >> 7), static_cast<uint8_t>((v & 992) >> 2),
          static_cast<uint8_t>((v & 31) << 3), 0};
}

// Reads the colour map when there is one; grey pictures get a 256-level ramp instead.
TPalette ReadPalette(TStream& stream, const TTargaHeader& header, TPixelFormat format) {
  std::vector<uint8_t> map;
  // The map is read even when the pixels do not need it, because the stream must stand at the
  // first pixel afterwards. Its size is checked against the remaining bytes before memory is
  // taken.
  if (header.ColorMapType == 1) {
    const int64_t mapBytes = int64_t{header.MapLength} * header.MapEntryBytes();
    if (mapBytes > stream.Remaining()) throw Exception(kInvalidImage);
    map.resize(static_cast<size_t>(mapBytes));
    stream.ReadBuffer(map.data(), mapBytes);
  }
  if (format != pf8bit) return {};
  if (header.Grey()) return GreyPalette(256);
  // Entry i of the map is colour MapFirst + i.
  const size_t entryBytes = header.MapEntryBytes();
  // An entry size of 0 would divide by zero; it counts as a map without entries.
  const size_t entries = entryBytes ? map.size() / entryBytes : 0;
  // Colours below MapFirst keep their default value and those from 256 on are dropped: MapFirst 16
  // with 16 entries makes a palette of 32, filled from index 16. The size also keeps i below
  // entries in the loop.
  TPalette palette(std::min<size_t>(256, header.MapFirst + entries));
  for (size_t index = header.MapFirst, i = 0; index < palette.size(); ++index, ++i)
    palette[index] = MapEntry(&map[i * entryBytes], static_cast<int>(entryBytes));
  return palette;
}

}  // namespace

const TGraphicClass& TTargaGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TTargaGraphic>("TTargaGraphic", TBitmap::ClassInfo());
  return info;
}

namespace {

// Stores file row k at its place: top to bottom when the descriptor says so, else bottom up.
int BitmapRow(const TTargaHeader& header, int k) {
  // In a bottom-up picture of height 100, file row 0 goes to bitmap row 99.
  return (header.Descriptor & kTopDownBit) ? k : header.Height - 1 - k;
}

// Needs the stream at the first pixel, after the ID and the colour map, since everything remaining
// is counted as pixel data.
void CheckPlainSize(TStream& stream, const TTargaHeader& header) {
  const uint64_t rowSize = uint64_t{header.Width} * header.BytesPerPixel();
  if (CheckedMul(rowSize, header.Height) > static_cast<uint64_t>(stream.Remaining())) throw Exception(kInvalidImage);
}

void ReadPlainRows(TStream& stream, const TTargaHeader& header, TBitmap& bitmap, size_t rowSize) {
  CheckPlainSize(stream, header);
  for (int k = 0; k < header.Height; ++k)
    if (stream.Read(bitmap.ScanLine(BitmapRow(header, k)), rowSize) != static_cast<int64_t>(rowSize))
      throw Exception(kInvalidImage);
}

// Rows the data cannot reach stay black.
void ReadRunLengthRows(TStream& stream, const TTargaHeader& header, TBitmap& bitmap, size_t rowSize) {
  // All remaining bytes are taken into memory for decoding, although data may follow the pixels.
  // The start is kept so that the stream can be set back to just behind the last byte the decoder
  // used.
  const int64_t start = stream.Position();
  std::vector<uint8_t> packed(static_cast<size_t>(stream.Remaining()));
  stream.ReadBuffer(packed.data(), static_cast<int64_t>(packed.size()));
  TTargaRLE decoder(header.BytesPerPixel());
  const uint8_t* source = packed.data();
  const uint8_t* const end = source + packed.size();
  for (int k = 0; k < header.Height && source < end; ++k)
    decoder.ExpandBlock(source, bitmap.ScanLine(BitmapRow(header, k)), static_cast<size_t>(end - source), rowSize);
  stream.SetPosition(start + (source - packed.data()));
}

// A run-length packet of 1 + bytes-per-pixel bytes covers at most 128 pixels; a picture larger
// than its data could describe is refused before any pixel memory is taken.
void CheckRunLengthSize(TStream& stream, const TTargaHeader& header) {
  // A run is the densest packet, so this is an upper bound. With 24-bit pixels and 400 bytes left,
  // 400 / 4 = 100 packets cover at most 12800 pixels.
  const uint64_t packets = static_cast<uint64_t>(stream.Remaining()) / (1 + header.BytesPerPixel());
  if (uint64_t{header.Width} * header.Height > CheckedMul(packets, kMaxPacketPixels)) throw Exception(kInvalidImage);
}

}  // namespace

TImageFacts ReadTargaFacts(TStream& stream) {
  const TTargaHeader header = ReadHeader(stream);
  // Called only for its exceptions; the format itself is not needed.
  FormatFor(header);
  const int64_t mapBytes = header.ColorMapType == 1 ? int64_t{header.MapLength} * header.MapEntryBytes() : 0;
  if (header.IdLength + mapBytes > stream.Remaining()) throw Exception(kInvalidImage);
  // Skips the ID and the map, so that the size checks below count the pixel bytes alone, as they
  // do in a decode.
  stream.Seek(header.IdLength + mapBytes, soCurrent);
  if (header.RunLength())
    CheckRunLengthSize(stream, header);
  else
    CheckPlainSize(stream, header);
  CheckFactsSize(header.Width, header.Height);
  return {.Width = header.Width, .Height = header.Height, .BitsPerPixel = header.Depth};
}

// Follows the file order: the ID is read even if empty, then the map, then the rows. The
// run-length check needs the stream behind the map and has to come before SetSize.
void TTargaGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  const TTargaHeader header = ReadHeader(stream);
  imageId_.resize(header.IdLength);
  stream.ReadBuffer(imageId_.data(), header.IdLength);
  const TPixelFormat format = FormatFor(header);
  const TPalette palette = ReadPalette(stream, header, format);
  if (header.RunLength()) CheckRunLengthSize(stream, header);
  SetPixelFormat(format);
  // The palette is empty for depths other than 8 bits, and for an 8-bit picture whose map supplies
  // no colours from index 0.
  if (!palette.empty()) SetPalette(palette);
  SetSize(header.Width, header.Height);
  const size_t rowSize = size_t{header.Width} * header.BytesPerPixel();
  if (header.RunLength())
    ReadRunLengthRows(stream, header, *this, rowSize);
  else
    ReadPlainRows(stream, header, *this, rowSize);
  Changed();
}

namespace {

// The packets of one row of pixels of PixelSize bytes: raw packets for pixels that differ from
// their right neighbour, runs for equal neighbours, 128 pixels at most each. out has room for the
// worst case; returns the end of what was written.
template <int PixelSize>
uint8_t* EncodeRow(const uint8_t* row, int width, uint8_t* out) {
  auto same = [row](int a, int b) { return std::memcmp(row + a * PixelSize, row + b * PixelSize, PixelSize) == 0; };
  int x = 0;
  while (x < width) {
    // The last pixel of a row has no right neighbour and becomes a raw packet of one.
    int differing = 1;
    if (x + 1 < width) {
      differing = 0;
      // Stops at the first pixel that equals its neighbour, leaving it to start the next run. The
      // row A B C C C D becomes 1 A B, 130 C, 0 D.
      while (x + differing + 1 < width && differing < kMaxPacketPixels && !same(x + differing, x + differing + 1))
        ++differing;
    }
    // Raw packets store their count less one, 0 to 127, which leaves the high bit clear.
    if (differing > 0) {
      *out++ = static_cast<uint8_t>(differing - 1);
      std::memcpy(out, row + x * PixelSize, differing * PixelSize);
      out += differing * PixelSize;
      x += differing;
      continue;
    }
    // Here the pixel at x equals the next one, so the run is at least 2 long. Its count less one
    // is stored with the high bit set: 128 pixels give 255.
    int run = 1;
    while (x + run < width && run < kMaxPacketPixels && same(x, x + run)) ++run;
    *out++ = static_cast<uint8_t>(128 + run - 1);
    std::memcpy(out, row + x * PixelSize, PixelSize);
    out += PixelSize;
    x += run;
  }
  return out;
}

// Turns the pixel size into a compile-time constant for the loops above. Sizes other than 1, 2 and
// 3 are treated as 4.
uint8_t* EncodeRow(const uint8_t* row, int width, int pixelSize, uint8_t* out) {
  switch (pixelSize) {
    case 1: return EncodeRow<1>(row, width, out);
    case 2: return EncodeRow<2>(row, width, out);
    case 3: return EncodeRow<3>(row, width, out);
    default: return EncodeRow<4>(row, width, out);
  }
}

// A stream may take fewer bytes than offered without throwing; that is raised here so a cut-off
// file is not taken for a complete one.
void WriteChecked(TStream& stream, const uint8_t* bytes, int64_t count) {
  if (stream.Write(bytes, count) != count) throw Exception(kWriteFailed);
}

void WriteChecked(TStream& stream, const std::vector<uint8_t>& bytes) {
  WriteChecked(stream, bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace

// Depth changes are made on a copy, so saving leaves this picture as it is. The result is null for
// an empty picture or when the user declines the conversion, and both callers then write nothing.
std::unique_ptr<TBitmap> TTargaGraphic::SavableImage(const TWriteContext& context) const {
  if (Empty()) return nullptr;
  auto image = std::make_unique<TBitmap>();
  image->Assign(*this);
  switch (PixelFormat()) {
    case pf1bit:
    case pf4bit: {
      const auto& question = context.TargaConvertQuestion;
      // Without a question in the context, the conversion goes ahead unasked.
      if (question && !question(kTargaConvertQuestion)) return nullptr;
      image->SetPixelFormat(pf8bit);
      break;
    }
    case pf8bit:
    case pf15bit:
    case pf24bit:
    case pf32bit: break;
    // Targa's 16-bit pixels are 5-5-5.
    case pf16bit: image->SetPixelFormat(pf15bit); break;
    default: image->SetPixelFormat(pf24bit); break;
  }
  return image;
}

void TTargaGraphic::WriteImage(TStream& stream, const TBitmap& image) const {
  const int pixelSize = BitsPerPixel(image.PixelFormat()) / 8;
  // The header keeps the ID's length in one byte, so longer text is cut to 255 bytes.
  const std::string id = imageId_.substr(0, 255);
  const uint16_t width = static_cast<uint16_t>(image.Width());
  const uint16_t height = static_cast<uint16_t>(image.Height());
  if (image.Width() > 0xFFFF || image.Height() > 0xFFFF)
    throw Exception(FormatText("Targa: %d x %d pixels do not fit in a Targa file, which holds at most 65535 x 65535",
                               image.Width(), image.Height()));
  // Type 9 is colour-mapped and 10 true-colour, both run-length. The map fields announce 256
  // entries of 24 bits from index 0; a map type of 0 says that none follows. Sizes are
  // little-endian: a width of 300 is stored as 44, 1.
  std::vector<uint8_t> out = {static_cast<uint8_t>(id.size()),
                              static_cast<uint8_t>(pixelSize == 1 ? 1 : 0),
                              static_cast<uint8_t>(pixelSize == 1 ? 9 : 10),
                              0,
                              0,
                              0,
                              1,
                              24,
                              0,
                              0,
                              0,
                              0,
                              static_cast<uint8_t>(width),
                              static_cast<uint8_t>(width >> 8),
                              static_cast<uint8_t>(height),
                              static_cast<uint8_t>(height >> 8),
                              static_cast<uint8_t>(pixelSize * 8),
                              kTopDownBit};
  out.insert(out.end(), id.begin(), id.end());
  if (pixelSize == 1) {
    TPalette palette = image.GetPalette();
    // The header promises 256 entries, so a shorter palette is filled up; otherwise a reader would
    // take pixel data for colours.
    palette.resize(256);
    for (const TPaletteEntry& e : palette) out.insert(out.end(), {e.peBlue, e.peGreen, e.peRed});
  }
  WriteChecked(stream, out);
  // A row never takes more than twice its size (one-pixel packets of one-byte pixels).
  out.resize(2 * size_t{width} * pixelSize);
  for (int y = 0; y < image.Height(); ++y) {
    // Each row is encoded by itself, so no packet runs across the end of a row.
    const uint8_t* end = EncodeRow(image.ScanLine(y), image.Width(), pixelSize, out.data());
    WriteChecked(stream, out.data(), end - out.data());
  }
}

void TTargaGraphic::WriteStream(TStream& stream, const TWriteContext& context) const {
  if (const std::unique_ptr<TBitmap> image = SavableImage(context)) WriteImage(stream, *image);
}

void TTargaGraphic::WriteFile(const std::string& fileName, const TWriteContext& context) const {
  // The image is made before the writer is opened, so a declined question never reaches the file.
  const std::unique_ptr<TBitmap> image = SavableImage(context);
  if (!image) return;
  TSafeFileWriter writer(fileName);
  WriteImage(writer.Stream(), *image);
  // An exception while writing skips this call.
  writer.Commit();
}

}  // namespace kolbrix::formats
