/*
 * Turns a bitmap into a complete single-strip TIFF file on a seekable stream. The public function
 * picks the palette or the RGB writer by pixel format, converting formats that neither takes. Both
 * writers go in the same order: refuse an oversized strip, write the header, then the side data,
 * then the pixel rows, and last the directory, whose entries use the offsets noted on the way. The
 * directory's own position is then patched into the header. TTiffOutput owns the offset arithmetic
 * and TRowBuffer gathers the rows, so rows must be flushed before anything else is written or any
 * offset is taken.
 */
#include "formats/tiff/TiffWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "formats/codecs/ColorConversions.h"
#include "formats/core/Bitmap.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/SafeFileWriter.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

constexpr const char* kTooLarge = "TIFF: the image is too large for a TIFF file";

// A colour map spans 0 to 65535: each 8-bit level is repeated in both bytes, so that a reader
// taking the high byte and one scaling by 65535 both find the level that was written.
uint16_t ColorMapValue(uint8_t level) { return static_cast<uint16_t>(level * 257); }

// The numeric values go into the file as they stand, as the type codes of directory entries.
enum TFieldType : uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };

constexpr uint32_t kResolutionNumerator = 877;  // 87.7 pixels per inch
constexpr uint32_t kResolutionDenominator = 10;
constexpr std::array<char, 10> kSoftwareName = {'D', 'o', 'r', 'e', 'l', ' ', 's', 'o', 'f', 't'};
// Both writers must list exactly this many entries: a shorter list would still compile and leave
// zeroed entries at the end of the directory.
constexpr int kEntryCount = 15;

// One directory entry, 12 bytes in the file. Value holds the datum itself when it fits in four
// bytes, otherwise the offset where the data were written. Directory() writes the fields one by
// one, so padding in this struct never reaches the file.
struct TDirectoryEntry {
  uint16_t Tag;
  uint16_t Type;
  uint32_t Count;
  uint32_t Value;  // a SHORT sits in the first two bytes, which little-endian order gives for free
};

using TDirectory = std::array<TDirectoryEntry, kEntryCount>;

// Writes little-endian values and knows positions relative to the start of the file.
class TTiffOutput {
 public:
  // The position at construction becomes offset 0 of the TIFF file. With a stream standing at 100,
  // data written at 140 get offset 40.
  explicit TTiffOutput(TStream& stream) : stream_(stream), start_(stream.Position()) {}

  // TIFF offsets are 32-bit, so a file growing past 4 GB is refused here. StripSize alone can't
  // catch that: a strip just under the limit still pushes the directory, which follows it, beyond
  // the limit.
  uint32_t Offset() {
    const int64_t offset = stream_.Position() - start_;
    if (offset > std::numeric_limits<uint32_t>::max()) throw Exception(kTooLarge);
    return static_cast<uint32_t>(offset);
  }
  void Put16(uint16_t value) { stream_.WriteUInt16LE(value); }
  void Put32(uint32_t value) { stream_.WriteUInt32LE(value); }
  void PutBytes(const void* bytes, size_t count) { stream_.WriteBuffer(bytes, static_cast<int64_t>(count)); }

  void Header() {
    PutBytes("II", 2);
    Put16(42);
    Put32(0);  // the directory's offset, patched once it is written
  }
  // Writes one 8-byte fraction and returns where it starts. A rational doesn't fit in an entry's
  // four bytes, so the entry stores this offset.
  uint32_t Resolution() {
    const uint32_t offset = Offset();
    Put32(kResolutionNumerator);
    Put32(kResolutionDenominator);
    return offset;
  }
  uint32_t SoftwareName() {
    const uint32_t offset = Offset();
    PutBytes(kSoftwareName.data(), kSoftwareName.size());
    return offset;
  }
  // Appends the directory at the current position, so it must come after the pixels. Entries are
  // written in the order given, and TIFF wants them sorted by ascending tag.
  void Directory(const TDirectory& entries) {
    const uint32_t offset = Offset();
    Put16(kEntryCount);
    for (const TDirectoryEntry& entry : entries) {
      Put16(entry.Tag);
      Put16(entry.Type);
      Put32(entry.Count);
      Put32(entry.Value);
    }
    Put32(0);  // no next directory
    // The header's offset field lies 4 bytes into the file, after the byte-order mark and the
    // number 42. Once it is patched, the position returns to the end, so the caller's stream is
    // left just behind the finished file.
    const int64_t end = stream_.Position();
    stream_.SetPosition(start_ + 4);
    Put32(offset);
    stream_.SetPosition(end);
  }

 private:
  TStream& stream_;
  const int64_t start_;
};

// Gathers pixel rows into writes of about a megabyte.
class TRowBuffer {
 public:
  // Rows of 3000 bytes give 1048576 / 3000 = 349 rows per write. A row longer than a megabyte
  // still gets a buffer of one row, and the inner max keeps a zero row length from dividing by
  // zero.
  TRowBuffer(TTiffOutput& out, size_t rowBytes)
      : out_(out),
        rowBytes_(rowBytes),
        rowsPerWrite_(std::max<size_t>(1, (size_t{1} << 20) / std::max<size_t>(rowBytes, 1))) {
    buffer_.resize(rowBytes_ * rowsPerWrite_);
  }

  // Hands out space for one row, writing the full buffer out first when no space is left. The
  // pointer is good until the next call, which may reuse the memory.
  uint8_t* NextRow() {
    if (rows_ == rowsPerWrite_) Flush();
    return buffer_.data() + rowBytes_ * rows_++;
  }
  // There is no flush on destruction, so the caller must call this after the last row or the rows
  // still held are lost.
  void Flush() {
    out_.PutBytes(buffer_.data(), rowBytes_ * rows_);
    rows_ = 0;
  }

 private:
  TTiffOutput& out_;
  const size_t rowBytes_;
  const size_t rowsPerWrite_;
  std::vector<uint8_t> buffer_;
  size_t rows_ = 0;
};

// Sides above 65535 do not fit the usual SHORT fields.
uint16_t SideType(int side) { return side > 0xFFFF ? kLong : kShort; }

// Called before the header is written, so an oversized picture leaves the stream untouched. An RGB
// picture of 40000 x 40000 needs 120000 * 40000 = 4.8 billion bytes, more than 32 bits hold, and
// is refused.
uint32_t StripSize(uint64_t rowBytes, int height) {
  const uint64_t size = CheckedMul(rowBytes, static_cast<uint64_t>(height));
  if (size > std::numeric_limits<uint32_t>::max()) throw Exception(kTooLarge);
  return static_cast<uint32_t>(size);
}

// The leftmost pixel sits in the highest bits. For a 4-bit byte 0xA3, x = 0 gives 10 and x = 1
// gives 3; at 1 bit, x = 0 reads bit 7.
int PixelIndex(const uint8_t* row, int x, int bits) {
  if (bits == 8) return row[x];
  if (bits == 4) return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
  return (row[x / 8] >> (7 - x % 8)) & 1;
}

// Palette images: 4 bits per pixel when the bitmap has them (the width rounded down to a multiple
// of 4), otherwise 8.
void WritePaletteImage(TTiffOutput& out, const TBitmap& bitmap) {
  const int sourceBits = TBitmap::BitsPerPixel(bitmap.PixelFormat());
  // A 4-bit bitmap 10 pixels wide is written 8 wide with 4 bytes a row. Below 4 pixels the
  // rounding would give width 0, hence the switch to 8 bits.
  const int bits = sourceBits == 4 && bitmap.Width() >= 4 ? 4 : 8;
  const int width = bits == 4 ? bitmap.Width() / 4 * 4 : bitmap.Width();
  const int height = bitmap.Height();
  const int colors = 1 << bits;
  const uint32_t rowBytes = bits == 4 ? width / 2 : width;
  const uint32_t stripSize = StripSize(rowBytes, height);

  out.Header();
  TPalette palette = bitmap.GetPalette();
  palette.resize(colors);  // missing entries are black
  // All reds come first, then all greens, then all blues. The map must directly follow the 8-byte
  // header, because entry 320 gives its offset as the constant 8.
  for (uint8_t TPaletteEntry::*channel : {&TPaletteEntry::peRed, &TPaletteEntry::peGreen, &TPaletteEntry::peBlue})
    for (const TPaletteEntry& entry : palette) out.Put16(ColorMapValue(entry.*channel));
  const uint32_t xResolution = out.Resolution();
  const uint32_t yResolution = out.Resolution();
  const uint32_t software = out.SoftwareName();
  const uint32_t pixels = out.Offset();
  TRowBuffer rows(out, rowBytes);
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = bitmap.ScanLine(y);
    uint8_t* row = rows.NextRow();
    // Equal depths share the same packing, so the row's bytes are copied unchanged. Otherwise each
    // 1-bit or 4-bit index is widened to a byte of its own.
    if (bits == sourceBits)
      std::copy_n(source, rowBytes, row);
    else
      for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(PixelIndex(source, x, sourceBits));
  }
  rows.Flush();
  out.Directory({{{254, kLong, 1, 0},
                  {256, SideType(width), 1, static_cast<uint32_t>(width)},
                  {257, SideType(height), 1, static_cast<uint32_t>(height)},
                  {258, kShort, 1, static_cast<uint32_t>(bits)},
                  {259, kShort, 1, 1},
                  {262, kShort, 1, 3},
                  {273, kLong, 1, pixels},
                  {277, kShort, 1, 1},
                  {278, kLong, 1, static_cast<uint32_t>(height)},
                  {279, kLong, 1, stripSize},
                  {282, kRational, 1, xResolution},
                  {283, kRational, 1, yResolution},
                  {296, kShort, 1, 2},
                  {305, kAscii, kSoftwareName.size(), software},
                  {320, kShort, 3u * colors, 8}}});
}

// 24 and 32-bit bitmaps as 8-bit RGB; the fourth byte of 32-bit pixels is dropped.
void WriteRgbImage(TTiffOutput& out, const TBitmap& bitmap) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const int pixelBytes = bitmap.PixelFormat() == pf32bit ? 4 : 3;
  const uint64_t rowBytes = CheckedMul(static_cast<uint64_t>(width), 3);
  const uint32_t stripSize = StripSize(rowBytes, height);

  out.Header();
  const uint32_t xResolution = out.Resolution();
  const uint32_t yResolution = out.Resolution();
  // Three SHORT values take 6 bytes, too many for the entry's value field, so they are stored here
  // and entry 258 points to them.
  const uint32_t bitsPerSample = out.Offset();
  for (int i = 0; i < 3; ++i) out.Put16(8);
  const uint32_t software = out.SoftwareName();
  const uint32_t pixels = out.Offset();
  TRowBuffer rows(out, rowBytes);
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = bitmap.ScanLine(y);
    // The bitmap keeps blue first, TIFF's RGB wants red first.
    SwapRedAndBlue(source, rows.NextRow(), width, pixelBytes);
  }
  rows.Flush();
  out.Directory({{{254, kLong, 1, 0},
                  {256, SideType(width), 1, static_cast<uint32_t>(width)},
                  {257, SideType(height), 1, static_cast<uint32_t>(height)},
                  {258, kShort, 3, bitsPerSample},
                  {259, kShort, 1, 1},
                  {262, kShort, 1, 2},
                  {273, kLong, 1, pixels},
                  {277, kShort, 1, 3},
                  {278, kLong, 1, static_cast<uint32_t>(height)},
                  {279, kLong, 1, stripSize},
                  {282, kRational, 1, xResolution},
                  {283, kRational, 1, yResolution},
                  {284, kShort, 1, 1},
                  {296, kShort, 1, 2},
                  {305, kAscii, kSoftwareName.size(), software}}});
}

}  // namespace

void WriteGraphicAsTiff(TStream& stream, const TGraphic& graphic) {
  TBitmap copy;
  // A graphic that already is a bitmap is written without a copy. Anything else is drawn into the
  // local copy, which is declared outside the branch because the pointer refers to it until the
  // end.
  const auto* bitmap = dynamic_cast<const TBitmap*>(&graphic);
  if (!bitmap) {
    copy.Assign(graphic);
    bitmap = &copy;
  }
  if (bitmap->Empty()) throw Exception(kEmptyBitmap);
  TTiffOutput out(stream);
  switch (bitmap->PixelFormat()) {
    case pf1bit:
    case pf4bit:
    case pf8bit: WritePaletteImage(out, *bitmap); break;
    case pf24bit:
    case pf32bit: WriteRgbImage(out, *bitmap); break;
    default: {
      // The remaining depths are converted in a separate bitmap, as the caller's graphic is const
      // and must keep its format.
      TBitmap trueColor;
      trueColor.Assign(*bitmap);
      trueColor.SetPixelFormat(pf24bit);
      WriteRgbImage(out, trueColor);
    }
  }
}

// An exception while writing leaves before Commit, so an incomplete file is not put in place.
void SaveGraphicAsTiff(const std::string& fileName, const TGraphic& graphic) {
  TSafeFileWriter writer(fileName);
  WriteGraphicAsTiff(writer.Stream(), graphic);
  writer.Commit();
}

}  // namespace kolbrix::formats
