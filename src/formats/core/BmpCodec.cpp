#include "formats/core/BmpCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/ByteOrder.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

constexpr char kInvalidBitmap[] = "Image bitmap incorrecte";
constexpr uint16_t kBmpSignature = 0x4D42;  // "BM"
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kLargestHeaderSize = 124;  // BITMAPV5HEADER
constexpr uint32_t kMasksInHeaderSize = 52;   // from here on the header holds the colour masks
constexpr uint32_t kAlphaMaskInHeaderSize = 56;

enum TCompression : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

[[noreturn]] void Invalid() { throw EInvalidGraphic(kInvalidBitmap); }

// The bytes left in the stream.
uint64_t Held(TStream& stream) { return static_cast<uint64_t>(std::max<int64_t>(stream.Remaining(), 0)); }

// Reads exactly count bytes that the stream must hold; a short stream is a broken bitmap.
void ReadHeld(TStream& stream, void* buffer, uint64_t count) {
  if (count > Held(stream)) Invalid();
  stream.ReadBuffer(buffer, static_cast<int64_t>(count));
}

struct TColorMasks {
  uint32_t Red = 0;
  uint32_t Green = 0;
  uint32_t Blue = 0;
  uint32_t Alpha = 0;
};

constexpr TColorMasks kMasks555{0x7C00, 0x03E0, 0x001F, 0};
constexpr TColorMasks kMasks565{0xF800, 0x07E0, 0x001F, 0};

struct TDibHeader {
  uint32_t HeaderSize = 0;
  int Width = 0;
  int Height = 0;
  bool TopDown = false;
  int BitCount = 0;
  uint32_t Compression = BI_RGB;
  uint32_t SizeImage = 0;
  uint32_t ColorsUsed = 0;
  TColorMasks Masks;
  bool HasMasks = false;

  bool Core() const { return HeaderSize == kCoreHeaderSize; }
  uint32_t PaletteEntrySize() const { return Core() ? 3 : 4; }
};

// The OS/2 core header, or any of the Windows info headers (also OS/2 2.x ones, which share
// the first fields and may stop early).
TDibHeader ReadDibHeader(TStream& stream) {
  TDibHeader header;
  uint8_t sizeBytes[4];
  ReadHeld(stream, sizeBytes, 4);
  header.HeaderSize = Le32(sizeBytes);
  if (header.Core()) {
    uint8_t core[8];
    ReadHeld(stream, core, sizeof core);
    header.Width = Le16(core);
    header.Height = Le16(core + 2);
    header.BitCount = Le16(core + 6);
    return header;
  }
  if (header.HeaderSize < 16) Invalid();
  std::array<uint8_t, kLargestHeaderSize> info{};
  const uint32_t held = std::min(header.HeaderSize, kLargestHeaderSize);
  ReadHeld(stream, info.data() + 4, held - 4);
  if (header.HeaderSize > held) {
    if (header.HeaderSize - held > Held(stream)) Invalid();
    stream.Seek(header.HeaderSize - held, soCurrent);
  }
  const auto width = static_cast<int32_t>(Le32(&info[4]));
  const auto height = static_cast<int32_t>(Le32(&info[8]));
  if (width < 0 || height == INT32_MIN) Invalid();
  header.Width = width;
  header.Height = height < 0 ? -height : height;
  header.TopDown = height < 0;
  header.BitCount = Le16(&info[14]);
  header.Compression = Le32(&info[16]);
  header.SizeImage = Le32(&info[20]);
  header.ColorsUsed = Le32(&info[32]);

  if (header.Compression == BI_BITFIELDS || header.Compression == BI_ALPHABITFIELDS) {
    header.HasMasks = true;
    uint8_t* masks = &info[40];
    if (header.HeaderSize < kMasksInHeaderSize) {
      // A plain info header is followed by the masks.
      ReadHeld(stream, masks, header.Compression == BI_ALPHABITFIELDS ? 16 : 12);
    }
    header.Masks = {
        Le32(masks), Le32(masks + 4), Le32(masks + 8),
        header.HeaderSize >= kAlphaMaskInHeaderSize || header.Compression == BI_ALPHABITFIELDS ? Le32(masks + 12) : 0};
  }
  return header;
}

bool SameMasks(const TColorMasks& a, const TColorMasks& b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

// How the pixel data of a file becomes bitmap rows.
enum TPixelLayout { plDirect, plRle, plMasks };

struct TPlan {
  TPixelFormat Format = pf24bit;
  TPixelLayout Layout = plDirect;
};

TPlan PlanPixels(const TDibHeader& header) {
  const bool plain = header.Compression == BI_RGB;
  switch (header.BitCount) {
    case 1:
      if (plain) return {pf1bit, plDirect};
      break;
    case 4:
      if (plain) return {pf4bit, plDirect};
      if (header.Compression == BI_RLE4) return {pf4bit, plRle};
      break;
    case 8:
      if (plain) return {pf8bit, plDirect};
      if (header.Compression == BI_RLE8) return {pf8bit, plRle};
      break;
    case 16:
      if (plain || (header.HasMasks && SameMasks(header.Masks, kMasks555))) return {pf15bit, plDirect};
      if (header.HasMasks && SameMasks(header.Masks, kMasks565)) return {pf16bit, plDirect};
      if (header.HasMasks) return {pf24bit, plMasks};
      break;
    case 24:
      if (plain) return {pf24bit, plDirect};
      break;
    case 32:
      if (plain || (header.HasMasks && SameMasks(header.Masks, {0xFF0000, 0xFF00, 0xFF, 0})))
        return {pf32bit, plDirect};
      if (header.HasMasks) return {pf32bit, plMasks};
      break;
  }
  Invalid();
}

// The colour table: for indexed bitmaps always as many entries as the depth can address (missing
// ones black), so that every pixel value has a colour.
TPalette ReadPalette(TStream& stream, const TDibHeader& header, uint64_t bytesBeforePixels) {
  uint64_t count = header.ColorsUsed;
  const bool indexed = header.BitCount <= 8;
  const uint64_t addressable = indexed ? uint64_t{1} << header.BitCount : 0;
  if (indexed && (count == 0 || count > addressable)) count = addressable;
  const uint64_t entrySize = header.PaletteEntrySize();
  // Some writers leave out the entries they do not use, or count them wrongly: the table never
  // reaches into the pixels.
  count = std::min(count, bytesBeforePixels / entrySize);
  std::vector<uint8_t> table(static_cast<size_t>(std::min(count, addressable) * entrySize));
  ReadHeld(stream, table.data(), table.size());
  const uint64_t skipped = (count - std::min(count, addressable)) * entrySize;
  if (skipped > Held(stream)) Invalid();
  stream.Seek(static_cast<int64_t>(skipped), soCurrent);
  if (!indexed) return {};

  TPalette palette(static_cast<size_t>(addressable));
  for (size_t i = 0; i * entrySize < table.size(); ++i) {
    const uint8_t* e = &table[i * entrySize];
    palette[i] = {e[2], e[1], e[0], 0};
  }
  return palette;
}

uint64_t RowBytes(int width, int bitCount) {
  const uint64_t bytes = CheckedMul(CheckedAdd(CheckedMul(static_cast<uint64_t>(width), bitCount), 31) / 32, 4);
  if (bytes > INT_MAX) throw Exception(kImageTooLarge);
  return bytes;
}

// The pixels an RLE stream can paint at the most: two bytes paint at most 255 pixels (a run; a
// literal pixel takes a byte or half of one). Delta, end-of-line and end-of-bitmap codes leave
// pixels black with no data at all, as real files do in parts of small pictures, never in most
// of a large one: a picture above 4096 x 4096 pixels must be painted by its data.
uint64_t MostRlePixels(uint64_t dataBytes) {
  constexpr uint64_t kMostUnpaintedPixels = uint64_t{4096} * 4096;
  return std::max(kMostUnpaintedPixels, dataBytes / 2 * 255);
}

// The bytes of an RLE stream: as declared, or all that follow. A declared size the file does not
// hold means the file was cut short.
uint64_t RleBytes(const TDibHeader& header, TStream& stream) {
  const uint64_t held = Held(stream);
  if (header.SizeImage > held) Invalid();
  return header.SizeImage ? header.SizeImage : held;
}

// One colour channel of a bit-field pixel, scaled to 8 bits by repeating its bits.
class TChannel {
 public:
  explicit TChannel(uint32_t mask)
      : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), bits_(mask ? std::bit_width(mask >> shift_) : 0) {}
  uint8_t Extract(uint32_t pixel) const {
    if (bits_ == 0) return 0;
    const uint32_t value = (pixel & mask_) >> shift_;
    if (bits_ >= 8) return static_cast<uint8_t>(value >> (bits_ - 8));
    uint32_t scaled = 0;
    int filled = 0;
    for (; filled < 8; filled += bits_) scaled = (scaled << bits_) | value;
    return static_cast<uint8_t>(scaled >> (filled - 8));
  }

 private:
  uint32_t mask_;
  int shift_;
  int bits_;
};

// Rows of bit-field pixels as rows of 24- or 32-bit pixels.
class TMaskedRows {
 public:
  TMaskedRows(const TDibHeader& header, TPixelFormat format)
      : channels_{TChannel(header.Masks.Blue), TChannel(header.Masks.Green), TChannel(header.Masks.Red),
                  TChannel(header.Masks.Alpha)},
        outChannels_(format == pf32bit ? 4 : 3),
        inBytes_(header.BitCount / 8),
        width_(header.Width) {}

  void Decode(const uint8_t* in, uint8_t* out) const {
    for (int x = 0; x < width_; ++x, out += outChannels_) {
      const uint8_t* p = in + static_cast<size_t>(x) * inBytes_;
      const uint32_t pixel = inBytes_ == 2 ? Le16(p) : Le32(p);
      for (int c = 0; c < outChannels_; ++c) out[c] = channels_[c].Extract(pixel);
    }
  }

 private:
  TChannel channels_[4];
  int outChannels_;
  int inBytes_;
  int width_;
};

class TDibDecoder {
 public:
  TDibDecoder(const TDibHeader& header, TBitmap& bitmap)
      : header_(header), bitmap_(bitmap), rowBytes_(RowBytes(header.Width, header.BitCount)) {}

  // Row i of the file as a bitmap row (row 0 at the top).
  int BitmapRow(int fileRow) const { return header_.TopDown ? fileRow : header_.Height - 1 - fileRow; }

  void ReadDirect(TStream& stream) {
    for (int i = 0; i < header_.Height; ++i) stream.ReadBuffer(bitmap_.ScanLine(BitmapRow(i)), rowBytes_);
  }

  void ReadMasked(TStream& stream) {
    const TMaskedRows masked(header_, bitmap_.PixelFormat());
    std::vector<uint8_t> row(rowBytes_);
    for (int i = 0; i < header_.Height; ++i) {
      stream.ReadBuffer(row.data(), static_cast<int64_t>(row.size()));
      masked.Decode(row.data(), bitmap_.ScanLine(BitmapRow(i)));
    }
  }

  void ReadRle(TStream& stream) {
    std::vector<uint8_t> packed(RleBytes(header_, stream));
    stream.ReadBuffer(packed.data(), static_cast<int64_t>(packed.size()));
    FillBlack();
    ExpandRle(packed);
  }

 private:
  // Pixels an RLE stream skips or never reaches stay black. A new bitmap holds index 0 already.
  void FillBlack() {
    const auto black = static_cast<uint8_t>(NearestPaletteIndex(bitmap_.GetPalette(), clBlack));
    if (black == 0) return;
    const uint8_t fill = header_.BitCount == 4 ? static_cast<uint8_t>(black << 4 | black) : black;
    for (int y = 0; y < header_.Height; ++y) std::memset(bitmap_.ScanLine(y), fill, rowBytes_);
  }

  void PutIndex(uint8_t* row, int x, uint8_t index) {
    if (x >= header_.Width) return;
    if (header_.BitCount == 8) {
      row[x] = index;
    } else {
      const int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
    }
  }

  void ExpandRle(const std::vector<uint8_t>& packed) {
    const bool rle8 = header_.BitCount == 8;
    const size_t size = packed.size();
    size_t pos = 0;
    int x = 0;
    int y = 0;
    while (pos + 2 <= size && y < header_.Height) {
      const uint8_t count = packed[pos];
      const uint8_t value = packed[pos + 1];
      pos += 2;
      uint8_t* row = bitmap_.ScanLine(BitmapRow(y));
      if (count > 0) {
        for (int i = 0; i < count; ++i, ++x)
          PutIndex(row, x, rle8 ? value : static_cast<uint8_t>((i & 1) ? value & 0x0F : value >> 4));
        continue;
      }
      switch (value) {
        case 0:  // end of line
          x = 0;
          ++y;
          break;
        case 1:  // end of bitmap
          return;
        case 2:  // move right and up
          if (pos + 2 > size) return;
          x += packed[pos];
          y += packed[pos + 1];
          pos += 2;
          break;
        default: {  // a run of literal pixels, padded to an even number of bytes
          const size_t bytes = rle8 ? value : (value + 1u) / 2;
          if (pos + bytes > size) return;
          for (int i = 0; i < value; ++i, ++x) {
            const uint8_t b = packed[pos + (rle8 ? i : i / 2)];
            PutIndex(row, x, rle8 ? b : static_cast<uint8_t>((i & 1) ? b & 0x0F : b >> 4));
          }
          pos += (bytes + 1) & ~size_t{1};
          break;
        }
      }
    }
  }

  const TDibHeader& header_;
  TBitmap& bitmap_;
  size_t rowBytes_;
};

// What the pixels of a device-independent bitmap become, read up to them.
struct TDibPixels {
  TDibHeader Header;
  TPlan Plan;
  TPalette Palette;
};

// Reads the header and colour table and leaves the stream at the pixels, once it holds them.
// pixelOffset is where the pixels start counted from the header (BMP files say so), or 0 when
// they follow the table.
TDibPixels LocateDibPixels(TStream& stream, uint64_t pixelOffset) {
  const int64_t headerStart = stream.Position();
  TDibPixels pixels;
  pixels.Header = ReadDibHeader(stream);
  const TDibHeader& header = pixels.Header;
  pixels.Plan = PlanPixels(header);
  const uint64_t tableStart = static_cast<uint64_t>(stream.Position() - headerStart);
  if (pixelOffset != 0 && pixelOffset < tableStart) Invalid();
  const uint64_t bytesBeforePixels = pixelOffset ? pixelOffset - tableStart : UINT64_MAX;
  pixels.Palette = ReadPalette(stream, header, bytesBeforePixels);
  if (pixelOffset != 0) {
    if (static_cast<int64_t>(pixelOffset) > stream.Size() - headerStart) Invalid();
    stream.SetPosition(headerStart + static_cast<int64_t>(pixelOffset));
  }

  // Uncompressed pixels must all be there before anything is allocated for them.
  if (pixels.Plan.Layout != plRle &&
      CheckedMul(RowBytes(header.Width, header.BitCount), static_cast<uint64_t>(header.Height)) > Held(stream))
    Invalid();
  if (pixels.Plan.Layout == plRle &&
      CheckedMul(static_cast<uint64_t>(header.Width), static_cast<uint64_t>(header.Height)) >
          MostRlePixels(RleBytes(header, stream)))
    Invalid();
  return pixels;
}

// Reads the header, colour table and pixels of a device-independent bitmap (pixelOffset as for
// LocateDibPixels). Returns where the pixels end, counted from the header.
uint64_t ReadDibFrom(TStream& stream, uint64_t pixelOffset, TBitmap& bitmap) {
  const int64_t headerStart = stream.Position();
  const TDibPixels pixels = LocateDibPixels(stream, pixelOffset);
  TBitmap result(pixels.Header.Width, pixels.Header.Height, pixels.Plan.Format, bitmap.PixelBufferLimit());
  if (!pixels.Palette.empty()) result.SetPalette(pixels.Palette);
  if (!result.Empty()) {
    TDibDecoder decoder(pixels.Header, result);
    switch (pixels.Plan.Layout) {
      case plDirect: decoder.ReadDirect(stream); break;
      case plMasks: decoder.ReadMasked(stream); break;
      case plRle: decoder.ReadRle(stream); break;
    }
  }
  bitmap.Assign(result);
  return static_cast<uint64_t>(stream.Position() - headerStart);
}

// The rows of an uncompressed bitmap from the top; those of a file that stores them from the
// bottom are each read where they lie.
class TBmpRows : public TRowReader {
 public:
  TBmpRows(TStream& stream, const TDibPixels& pixels, uint64_t pixelBufferLimit)
      : stream_(stream),
        header_(pixels.Header),
        start_(stream.Position()),
        rowBytes_(RowBytes(header_.Width, header_.BitCount)) {
    SetShape(header_.Width, header_.Height, pixels.Plan.Format, pixels.Palette, pixelBufferLimit);
    if (pixels.Plan.Layout == plMasks) {
      masked_.emplace(header_, pixels.Plan.Format);
      packed_.resize(rowBytes_);
    }
  }

  void ReadRow(uint8_t* row) override {
    const int fileRow = header_.TopDown ? next_ : header_.Height - 1 - next_;
    ++next_;
    if (!header_.TopDown) stream_.SetPosition(start_ + static_cast<int64_t>(fileRow) * rowBytes_);
    if (!masked_) {
      stream_.ReadBuffer(row, rowBytes_);
      return;
    }
    stream_.ReadBuffer(packed_.data(), rowBytes_);
    masked_->Decode(packed_.data(), row);
  }

 private:
  TStream& stream_;
  TDibHeader header_;
  int64_t start_;
  int64_t rowBytes_;
  std::optional<TMaskedRows> masked_;
  std::vector<uint8_t> packed_;
  int next_ = 0;
};

// Reads a BMP file's header and returns where its pixels start, counted from it.
uint32_t ReadFileHeader(TStream& stream) {
  uint8_t fileHeader[kFileHeaderSize];
  ReadHeld(stream, fileHeader, sizeof fileHeader);
  if (Le16(fileHeader) != kBmpSignature) Invalid();
  const uint32_t pixelOffset = Le32(fileHeader + 10);
  if (pixelOffset <= kFileHeaderSize) Invalid();
  return pixelOffset;
}

// What a written bitmap looks like in the file.
struct TDibLayout {
  int BitCount = 24;
  uint32_t Compression = BI_RGB;
  TPalette Palette;
  uint32_t HeaderBytes = 0;  // header, masks and colour table
  uint64_t ImageBytes = 0;
};

TDibLayout LayoutFor(TPixelFormat format, const TPalette& palette, int width, int height) {
  TDibLayout layout;
  layout.BitCount = TBitmap::BitsPerPixel(format);
  if (format == pf16bit) layout.Compression = BI_BITFIELDS;
  if (layout.BitCount <= 8) {
    layout.Palette = palette;
    if (layout.Palette.empty()) layout.Palette = GreyPalette(1 << layout.BitCount);
    layout.Palette.resize(std::min<size_t>(layout.Palette.size(), size_t{1} << layout.BitCount));
  }
  layout.HeaderBytes = kInfoHeaderSize + (layout.Compression == BI_BITFIELDS ? 12 : 0) +
                       static_cast<uint32_t>(layout.Palette.size()) * 4;
  layout.ImageBytes = CheckedMul(static_cast<uint64_t>(TBitmap::BytesPerScanLine(width, layout.BitCount)),
                                 static_cast<uint64_t>(height));
  if (layout.ImageBytes > UINT32_MAX - kFileHeaderSize - layout.HeaderBytes)
    throw Exception("Image trop grande pour un fichier bitmap");
  return layout;
}

TDibLayout LayoutFor(const TBitmap& bitmap) {
  return LayoutFor(bitmap.PixelFormat(), bitmap.GetPalette(), bitmap.Width(), bitmap.Height());
}

void WriteDibHeader(int width, int height, const TDibLayout& layout, TStream& stream) {
  stream.WriteUInt32LE(kInfoHeaderSize);
  stream.WriteUInt32LE(static_cast<uint32_t>(width));
  stream.WriteUInt32LE(static_cast<uint32_t>(height));
  stream.WriteUInt16LE(1);
  stream.WriteUInt16LE(static_cast<uint16_t>(layout.BitCount));
  stream.WriteUInt32LE(layout.Compression);
  stream.WriteUInt32LE(static_cast<uint32_t>(layout.ImageBytes));
  stream.WriteUInt32LE(0);
  stream.WriteUInt32LE(0);
  stream.WriteUInt32LE(static_cast<uint32_t>(layout.Palette.size()));
  stream.WriteUInt32LE(0);
  if (layout.Compression == BI_BITFIELDS) {
    stream.WriteUInt32LE(kMasks565.Red);
    stream.WriteUInt32LE(kMasks565.Green);
    stream.WriteUInt32LE(kMasks565.Blue);
  }
  std::vector<uint8_t> table;
  for (const TPaletteEntry& e : layout.Palette) table.insert(table.end(), {e.peBlue, e.peGreen, e.peRed, 0});
  stream.WriteBuffer(table.data(), static_cast<int64_t>(table.size()));
}

void WriteDibTo(const TBitmap& bitmap, const TDibLayout& layout, TStream& stream) {
  WriteDibHeader(bitmap.Width(), bitmap.Height(), layout, stream);
  // Bottom row first.
  std::vector<std::span<const uint8_t>> rows;
  rows.reserve(static_cast<size_t>(bitmap.Height()));
  for (int y = bitmap.Height() - 1; y >= 0; --y)
    rows.emplace_back(bitmap.ScanLine(y), static_cast<size_t>(bitmap.BytesPerScanLine()));
  stream.WriteBlocks(rows);
}

void WriteFileHeader(const TDibLayout& layout, TStream& stream) {
  const uint32_t pixelOffset = kFileHeaderSize + layout.HeaderBytes;
  stream.WriteUInt16LE(kBmpSignature);
  stream.WriteUInt32LE(static_cast<uint32_t>(pixelOffset + layout.ImageBytes));
  stream.WriteUInt32LE(0);
  stream.WriteUInt32LE(pixelOffset);
}

constexpr size_t kRowStripBytes = 1 << 20;

bool CanSeek(TStream& stream) {
  try {
    stream.Position();
    return true;
  } catch (const EReadError&) {
    return false;
  }
}

}  // namespace

void ReadBmp(TStream& stream, TBitmap& bitmap) {
  ReadDibFrom(stream, ReadFileHeader(stream) - kFileHeaderSize, bitmap);
}

std::unique_ptr<TRowReader> OpenBmpRows(TStream& stream, const TReadContext& context) {
  const TDibPixels pixels = LocateDibPixels(stream, ReadFileHeader(stream) - kFileHeaderSize);
  if (pixels.Plan.Layout == plRle) return nullptr;
  return std::make_unique<TBmpRows>(stream, pixels, context.PixelBufferLimit);
}

TImageFacts ReadBmpFacts(TStream& stream) {
  uint8_t fileHeader[kFileHeaderSize];
  ReadHeld(stream, fileHeader, sizeof fileHeader);
  if (Le16(fileHeader) != kBmpSignature || Le32(fileHeader + 10) <= kFileHeaderSize) Invalid();
  const TDibHeader header = ReadDibHeader(stream);
  PlanPixels(header);
  CheckFactsSize(header.Width, header.Height);
  return {.Width = header.Width, .Height = header.Height, .BitsPerPixel = header.BitCount};
}

void WriteBmp(const TBitmap& bitmap, TStream& stream) {
  const TDibLayout layout = LayoutFor(bitmap);
  WriteFileHeader(layout, stream);
  WriteDibTo(bitmap, layout, stream);
}

void WriteBmpRows(TRowReader& rows, TStream& stream) {
  if (!CanSeek(stream)) {
    TBitmap bitmap(rows.Width(), rows.Height(), rows.PixelFormat());
    if (!rows.Palette().empty()) bitmap.SetPalette(rows.Palette());
    for (int y = 0; y < rows.Height(); ++y) rows.ReadRow(bitmap.ScanLine(y));
    return WriteBmp(bitmap, stream);
  }
  const TDibLayout layout = LayoutFor(rows.PixelFormat(), rows.Palette(), rows.Width(), rows.Height());
  WriteFileHeader(layout, stream);
  WriteDibHeader(rows.Width(), rows.Height(), layout, stream);
  // The file stores the bottom row first: strips of rows are gathered bottom row first and each
  // written to its place, in one write.
  const int64_t pixels = stream.Position();
  const size_t stride = static_cast<size_t>(rows.BytesPerRow());
  const int stripRows = static_cast<int>(std::clamp<size_t>(kRowStripBytes / stride, 1, size_t(rows.Height())));
  std::vector<uint8_t> strip(stride * static_cast<size_t>(stripRows));
  for (int top = 0; top < rows.Height(); top += stripRows) {
    const int count = std::min(stripRows, rows.Height() - top);
    for (int i = 0; i < count; ++i) rows.ReadRow(strip.data() + static_cast<size_t>(count - 1 - i) * stride);
    stream.SetPosition(pixels + static_cast<int64_t>(rows.Height() - top - count) * static_cast<int64_t>(stride));
    stream.WriteBuffer(strip.data(), static_cast<int64_t>(static_cast<size_t>(count) * stride));
  }
  stream.SetPosition(pixels + static_cast<int64_t>(layout.ImageBytes));
}

size_t ReadDib(const uint8_t* data, size_t size, TBitmap& bitmap) {
  TMemoryStream stream(data, size);
  return static_cast<size_t>(ReadDibFrom(stream, 0, bitmap));
}

std::vector<uint8_t> WriteDib(const TBitmap& bitmap) {
  const TDibLayout layout = LayoutFor(bitmap);
  TMemoryStream stream;
  stream.Reserve(static_cast<size_t>(layout.HeaderBytes + layout.ImageBytes));
  WriteDibTo(bitmap, layout, stream);
  return stream.TakeBytes();
}

}  // namespace kolbrix::formats
