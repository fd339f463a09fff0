#include "formats/tiff/TiffReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/codecs/ByteStretches.h"
#include "formats/codecs/ColorConversions.h"
#include "formats/codecs/Decompressors.h"
#include "formats/codecs/IccProfiles.h"
#include "formats/core/ByteOrder.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"
#include "formats/tiff/LibTiffReader.h"

namespace kolbrix::formats {

namespace {

enum TTag : uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kPlanarConfiguration = 284,
  kPredictor = 317,
  kColorMap = 320,
  kTileWidth = 322,
  kTileOffsets = 324,
  kExtraSamples = 338,
  kSampleFormat = 339,
  kIccProfile = 34675,
};

enum TFieldType : uint16_t { kByte = 1, kShort = 3, kLong = 4, kSByte = 6, kSShort = 8, kSLong = 9 };

constexpr uint16_t kBigTiffVersion = 43;
constexpr uint32_t kNoCompression = 1;
constexpr uint32_t kLzwCompression = 5;
constexpr uint32_t kPackBitsCompression = 32773;
// A PackBits pair of bytes stands for at most 128 bytes.
constexpr uint64_t kPackBitsMaxExpansion = 64;
// Larger sides overflow the bitmap's row arithmetic.
constexpr uint32_t kMaxSide = 1u << 25;

enum TPhotometric {
  kMinIsWhite = 0,
  kMinIsBlack = 1,
  kRgb = 2,
  kPaletteColor = 3,
  kSeparated = 5,
  kYCbCr = 6,
  kCieLab = 8
};

// The most bytes an LZW strip can expand to: its codes have at least 9 bits, and the i-th code
// stands for at most i bytes, never more than the longest string of the table.
constexpr uint64_t kLzwLongestString = 4096 - 257;

uint64_t LzwMaxOutput(uint64_t packedBytes) {
  const uint64_t codes = packedBytes * 8 / 9 + 1;
  constexpr uint64_t kLongest = kLzwLongestString;
  if (codes <= kLongest) return codes * (codes + 1) / 2;
  return kLongest * (kLongest + 1) / 2 + (codes - kLongest) * kLongest;
}

// A layout this reader leaves to libtiff.
class ETIFFLayoutRefused : public Exception {
 public:
  using Exception::Exception;
};

[[noreturn]] void InvalidFile() { throw Exception("Invalid TIFF file."); }
[[noreturn]] void Refuse(const std::string& reason) { throw ETIFFLayoutRefused("TIFF: " + reason); }

int TypeSize(uint16_t type) {
  switch (type) {
    case kByte:
    case kSByte: return 1;
    case kShort:
    case kSShort: return 2;
    case kLong:
    case kSLong: return 4;
    default: return 0;
  }
}

struct TEntry {
  uint16_t Tag = 0;
  uint16_t Type = 0;
  uint32_t Count = 0;
  uint8_t Value[4] = {};
};

// The header and first directory of a TIFF file, and bounded reads from it. Offsets are relative to
// the position at which the file starts in the stream.
class TTiffFile {
 public:
  explicit TTiffFile(TStream& stream);

  bool BigEndian() const { return bigEndian_; }
  uint16_t Get16(const uint8_t* bytes) const { return formats::Get16(bytes, bigEndian_); }
  uint32_t Get32(const uint8_t* bytes) const { return formats::Get32(bytes, bigEndian_); }

  bool Has(uint16_t tag) const { return Find(tag) != nullptr; }
  uint32_t Count(uint16_t tag) const;
  // The field's first value, or defaultValue when the field is absent, empty or not an integer.
  uint32_t Single(uint16_t tag, uint32_t defaultValue) const;
  // Every value of an integer field (empty when absent); values that fit in the entry are read from it.
  std::vector<uint32_t> Values(uint16_t tag);
  // The bytes of a field of single bytes (BYTE, UNDEFINED); empty when absent or outside the file.
  std::vector<uint8_t> Bytes(uint16_t tag);

  bool Holds(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
  // The pages: the directories linked from the first, each to the next.
  int Pages();
  // Reads bytes that must lie inside the file; a short file raises the stream read error.
  void Read(uint64_t offset, void* buffer, uint64_t count);

 private:
  const TEntry* Find(uint16_t tag) const;
  uint32_t Decode(const uint8_t* bytes, int size) const {
    return size == 1 ? bytes[0] : size == 2 ? Get16(bytes) : Get32(bytes);
  }

  TStream& stream_;
  int64_t start_ = 0;
  uint64_t size_ = 0;
  bool bigEndian_ = false;
  uint64_t firstDirectory_ = 0;
  std::vector<TEntry> entries_;
};

TTiffFile::TTiffFile(TStream& stream) : stream_(stream) {
  start_ = stream.Position();
  size_ = static_cast<uint64_t>(std::max<int64_t>(stream.Size() - start_, 0));
  uint8_t header[8];
  Read(0, header, sizeof header);
  bigEndian_ = header[0] == 'M' && header[1] == 'M';
  if (Get16(header + 2) == kBigTiffVersion) throw ETIFFLayoutRefused("Invalid TIFF file.");
  if (Get16(header + 2) != 42) InvalidFile();
  firstDirectory_ = Get32(header + 4);
  uint8_t countBytes[2];
  Read(firstDirectory_, countBytes, 2);
  std::vector<uint8_t> raw(Get16(countBytes) * size_t{12});
  Read(firstDirectory_ + 2, raw.data(), raw.size());
  entries_.resize(raw.size() / 12);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const uint8_t* bytes = raw.data() + i * 12;
    entries_[i] = {Get16(bytes), Get16(bytes + 2), Get32(bytes + 4), {bytes[8], bytes[9], bytes[10], bytes[11]}};
  }
  // Tags are meant to ascend; writers that break the rule still get their fields found.
  std::stable_sort(entries_.begin(), entries_.end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
}

void TTiffFile::Read(uint64_t offset, void* buffer, uint64_t count) {
  if (!Holds(offset, count)) throw EReadError();
  stream_.SetPosition(start_ + static_cast<int64_t>(offset));
  stream_.ReadBuffer(buffer, static_cast<int64_t>(count));
}

int TTiffFile::Pages() {
  // libtiff's own bound on the pages of a file it reads.
  constexpr size_t kMostPages = 65535;
  // A link outside the file, to a directory cut short or back to one already counted ends the
  // chain: the pages before it are the pages a reader opens.
  std::set<uint64_t> pages;
  uint64_t directory = firstDirectory_;
  while (directory != 0 && pages.size() < kMostPages && !pages.contains(directory) && Holds(directory, 2)) {
    uint8_t bytes[4];
    Read(directory, bytes, 2);
    const uint64_t link = directory + 2 + Get16(bytes) * uint64_t{12};
    if (!Holds(directory + 2, link - directory - 2)) break;
    pages.insert(directory);
    if (!Holds(link, 4)) break;
    Read(link, bytes, 4);
    directory = Get32(bytes);
  }
  return static_cast<int>(pages.size());
}

const TEntry* TTiffFile::Find(uint16_t tag) const {
  auto it =
      std::lower_bound(entries_.begin(), entries_.end(), tag, [](const TEntry& e, uint16_t t) { return e.Tag < t; });
  return it != entries_.end() && it->Tag == tag ? &*it : nullptr;
}

uint32_t TTiffFile::Count(uint16_t tag) const {
  const TEntry* entry = Find(tag);
  return entry ? entry->Count : 0;
}

uint32_t TTiffFile::Single(uint16_t tag, uint32_t defaultValue) const {
  const TEntry* entry = Find(tag);
  const int size = entry ? TypeSize(entry->Type) : 0;
  if (size == 0 || entry->Count == 0) return defaultValue;
  if (uint64_t{entry->Count} * size <= 4) return Decode(entry->Value, size);
  uint8_t bytes[4];
  const_cast<TTiffFile*>(this)->Read(Get32(entry->Value), bytes, size);
  return Decode(bytes, size);
}

std::vector<uint32_t> TTiffFile::Values(uint16_t tag) {
  const TEntry* entry = Find(tag);
  if (!entry) return {};
  const int size = TypeSize(entry->Type);
  if (size == 0) Refuse(FormatText("field %u of type %u is not supported", tag, entry->Type));
  const uint64_t byteCount = uint64_t{entry->Count} * size;
  std::vector<uint8_t> bytes(entry->Value, entry->Value + 4);
  if (byteCount > 4) {
    if (!Holds(Get32(entry->Value), byteCount)) throw EReadError();
    bytes.resize(byteCount);
    Read(Get32(entry->Value), bytes.data(), byteCount);
  }
  std::vector<uint32_t> values(entry->Count);
  for (size_t i = 0; i < values.size(); ++i) values[i] = Decode(bytes.data() + i * size, size);
  return values;
}

std::vector<uint8_t> TTiffFile::Bytes(uint16_t tag) {
  const TEntry* entry = Find(tag);
  if (!entry) return {};
  if (entry->Count <= 4) return {entry->Value, entry->Value + entry->Count};
  if (!Holds(Get32(entry->Value), entry->Count)) return {};
  std::vector<uint8_t> bytes(entry->Count);
  Read(Get32(entry->Value), bytes.data(), bytes.size());
  return bytes;
}

enum TRowKind { rkIndices, rkGrey, rkBgr, rkBgra, rkLab, rkCmyk };

// How the file's pixels become bitmap pixels.
struct TLayout {
  uint32_t Width = 0;
  uint32_t Height = 0;
  int BitsPerSample = 1;
  int Samples = 1;  // per pixel, extra samples included
  int ColorSamples = 1;
  int Photometric = 0;
  uint32_t Compression = kNoCompression;
  bool Differencing = false;
  bool Premultiplied = false;  // the first extra sample is an associated (premultiplied) alpha
  TPixelFormat Format = pf24bit;
  TRowKind Kind = rkBgr;
  uint64_t RowSize = 0;  // bytes of one row in the file
};

void ChooseRowKind(TLayout& layout) {
  const int c = layout.ColorSamples, p = layout.Photometric, b = layout.BitsPerSample;
  const bool wholeBytes = b == 8 || b == 16;
  if (c == 1) {
    if (b != 1 && b != 4 && !wholeBytes) Refuse(FormatText("%d-bit grey or palette images are not supported", b));
    if (layout.Samples > 1 && !wholeBytes) Refuse(FormatText("%d-bit pixels with extra samples are not supported", b));
    if (p != kMinIsWhite && p != kMinIsBlack && p != kPaletteColor)
      Refuse(FormatText("photometric interpretation %d is not supported for one colour sample", p));
    if (p == kPaletteColor && (b == 1 || b > 8)) Refuse(FormatText("%d-bit palette images are not supported", b));
    layout.Format = b == 1 ? pf1bit : b == 4 ? pf4bit : pf8bit;
    layout.Kind = b <= 8 && layout.Samples == 1 ? rkIndices : rkGrey;
    return;
  }
  if (p == kYCbCr) Refuse("YCbCr images are not supported");
  if (c == 3 && p == kRgb && wholeBytes) {
    const bool alpha = layout.Samples > 3;
    layout.Format = alpha ? pf32bit : pf24bit;
    layout.Kind = alpha ? rkBgra : rkBgr;
  } else if (c == 3 && p == kCieLab && b == 8) {
    layout.Format = pf24bit;
    layout.Kind = rkLab;
  } else if (c == 4 && p == kRgb && wholeBytes) {
    layout.Format = pf32bit;
    layout.Kind = rkBgra;
  } else if (c == 4 && p == kSeparated && wholeBytes) {
    layout.Format = pf24bit;
    layout.Kind = rkCmyk;
  } else {
    Refuse(FormatText("%d colour samples of %d bits with photometric interpretation %d are not supported", c, b, p));
  }
}

TLayout ReadLayout(TTiffFile& file) {
  TLayout layout;
  layout.Width = file.Single(kImageWidth, 0);
  layout.Height = file.Single(kImageLength, 0);
  if (layout.Width == 0 || layout.Height == 0) InvalidFile();
  if (layout.Width > kMaxSide || layout.Height > kMaxSide) Refuse("image too large");

  layout.Compression = file.Single(kCompression, kNoCompression);
  if (layout.Compression != kNoCompression && layout.Compression != kLzwCompression &&
      layout.Compression != kPackBitsCompression)
    throw ETIFFLayoutRefused("TIFF: Unknown compression scheme");

  const std::vector<uint32_t> bits = file.Values(kBitsPerSample);
  layout.BitsPerSample = bits.empty() ? 1 : static_cast<int>(std::min<uint32_t>(bits[0], 255));
  if (std::any_of(bits.begin(), bits.end(), [&](uint32_t b) { return b != bits[0]; }))
    Refuse("samples of different sizes are not supported");
  layout.Samples = static_cast<int>(file.Single(kSamplesPerPixel, 1) & 0xFF);
  const uint32_t extraSamples = file.Count(kExtraSamples);
  if (layout.Samples == 0 || extraSamples >= static_cast<uint32_t>(layout.Samples))
    Refuse(FormatText("%d samples per pixel with %u extra samples are not supported", layout.Samples, extraSamples));
  layout.ColorSamples = layout.Samples - static_cast<int>(extraSamples);
  layout.Premultiplied = extraSamples > 0 && file.Single(kExtraSamples, 0) == 1;
  layout.Photometric = static_cast<int>(file.Single(kPhotometric, kMinIsWhite) & 0xFF);

  if (file.Has(kTileWidth) || file.Has(kTileOffsets)) Refuse("tiled images are not supported");
  if (layout.Samples > 1 && file.Single(kPlanarConfiguration, 1) == 2)
    Refuse("separate colour planes are not supported");
  if (file.Single(kFillOrder, 1) == 2) Refuse("the reversed bit order (FillOrder 2) is not supported");
  for (uint32_t format : file.Values(kSampleFormat))
    if (format != 1) Refuse(FormatText("sample format %u is not supported", format));
  const uint32_t predictor = file.Single(kPredictor, 1);
  if (predictor > 2) Refuse(FormatText("predictor %u is not supported", predictor));
  layout.Differencing = predictor == 2;
  if (layout.Differencing && layout.BitsPerSample != 8 && layout.BitsPerSample != 16)
    Refuse(FormatText("horizontal differencing of %d-bit samples is not supported", layout.BitsPerSample));

  ChooseRowKind(layout);
  const uint64_t rowBits = CheckedMul(CheckedMul(layout.Width, layout.BitsPerSample), layout.Samples);
  layout.RowSize = CheckedAdd(rowBits, 7) / 8;
  return layout;
}

TPalette ReadPalette(TTiffFile& file, const TLayout& layout) {
  const int b = layout.BitsPerSample;
  const size_t count = size_t{1} << std::min(b, 8);
  TPalette palette(count);
  if (layout.Photometric == kPaletteColor) {
    const std::vector<uint32_t> map = file.Values(kColorMap);
    if (map.size() < 3 * count) Refuse("the colour map is missing or too short");
    for (size_t i = 0; i < count; ++i)
      palette[i] = {static_cast<uint8_t>(map[i] >> 8), static_cast<uint8_t>(map[count + i] >> 8),
                    static_cast<uint8_t>(map[2 * count + i] >> 8), 0};
    return palette;
  }
  // Grey levels; 4-bit levels step by 16, so level 15 is 240.
  const int step = b == 1 ? 255 : b == 4 ? 16 : 1;
  for (size_t i = 0; i < count; ++i) {
    const int index = layout.Photometric == kMinIsWhite ? static_cast<int>(count - 1 - i) : static_cast<int>(i);
    const auto level = static_cast<uint8_t>(index * step);
    palette[i] = {level, level, level, 0};
  }
  return palette;
}

struct TStrip {
  uint64_t Offset = 0;
  uint64_t ByteCount = 0;  // packed bytes; for uncompressed strips the bytes of its rows
  uint32_t Rows = 0;
};

// Strips that share their bytes fill no more rows than one copy of those bytes: the bytes they
// cover together, each counted once, must unpack to every row of the image. The most LZW output
// grows faster than its input, so the covered bytes as one strip bound the strips they make up,
// but for the code each strip may start with: one longest string per strip more.
void RefuseStripsSharingTooFewBytes(const std::vector<TStrip>& strips, const TLayout& layout) {
  std::vector<TByteStretch> stretches;
  for (const TStrip& strip : strips) stretches.push_back({strip.Offset, strip.ByteCount});
  const uint64_t covered = CoveredBytes(std::move(stretches));
  uint64_t most = covered;
  if (layout.Compression == kLzwCompression) {
    most = CheckedAdd(LzwMaxOutput(covered), CheckedMul(strips.size(), kLzwLongestString));
  } else if (layout.Compression != kNoCompression) {
    most = CheckedMul(covered, kPackBitsMaxExpansion);
  }
  if (CheckedMul(layout.Height, layout.RowSize) > most) Refuse("the strips share too few bytes for the image's rows");
}

// The strips that hold the image's rows, each checked against the file before anything is allocated.
std::vector<TStrip> ReadStrips(TTiffFile& file, const TLayout& layout) {
  const std::vector<uint32_t> offsets = file.Values(kStripOffsets);
  if (offsets.empty()) Refuse("the strip offsets are missing");
  const std::vector<uint32_t> rowsPerStrip = file.Values(kRowsPerStrip);
  if (offsets.size() > 1 && rowsPerStrip.empty()) Refuse("several strips without RowsPerStrip are not supported");
  const bool compressed = layout.Compression != kNoCompression;
  const std::vector<uint32_t> byteCounts = compressed ? file.Values(kStripByteCounts) : std::vector<uint32_t>{};
  if (compressed && byteCounts.size() < offsets.size()) Refuse("the strip byte counts are missing");

  std::vector<TStrip> strips;
  uint32_t rowsLeft = layout.Height;
  for (size_t k = 0; k < offsets.size() && rowsLeft > 0; ++k) {
    const uint32_t rows = offsets.size() == 1 ? layout.Height : rowsPerStrip[std::min(k, rowsPerStrip.size() - 1)];
    TStrip strip{offsets[k], 0, std::min(rows, rowsLeft)};
    if (strip.Rows == 0) continue;
    const uint64_t unpacked = CheckedMul(strip.Rows, layout.RowSize);
    strip.ByteCount = compressed ? byteCounts[k] : unpacked;
    if (!file.Holds(strip.Offset, strip.ByteCount)) throw EReadError();
    const uint64_t mostUnpacked =
        layout.Compression == kLzwCompression ? LzwMaxOutput(strip.ByteCount) : strip.ByteCount * kPackBitsMaxExpansion;
    if (compressed && unpacked > mostUnpacked) Refuse(FormatText("strip %zu holds too few bytes for its rows", k));
    strips.push_back(strip);
    rowsLeft -= strip.Rows;
  }
  if (rowsLeft > 0) Refuse("the strips do not hold every row of the image");
  RefuseStripsSharingTooFewBytes(strips, layout);
  return strips;
}

// Undoes horizontal differencing sample by sample: each sample was stored as its difference to
// the same sample of the pixel before.
template <size_t kStep>
void UndoByteDifferencing(uint8_t* row, size_t count) {
  for (size_t i = kStep; i < count; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - kStep]);
}

void UndoDifferencing(uint8_t* row, const TLayout& layout, bool bigEndian) {
  const size_t step = layout.Samples;
  const size_t count = size_t{layout.Width} * step;
  if (layout.BitsPerSample == 16) {
    for (size_t i = step; i < count; ++i)
      Put16(row + 2 * i, static_cast<uint16_t>(Get16(row + 2 * i, bigEndian) + Get16(row + 2 * (i - step), bigEndian)),
            bigEndian);
  } else if (step == 3) {
    UndoByteDifferencing<3>(row, count);
  } else if (step == 4) {
    UndoByteDifferencing<4>(row, count);
  } else {
    for (size_t i = step; i < count; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - step]);
  }
}

// Converts file rows into bitmap rows. Samples of 16 bits give their high byte; inks go through
// the file's CMYK profile where it has one.
class TRowConverter {
 public:
  TRowConverter(const TLayout& layout, bool bigEndian, const TInkConverter& inks)
      : layout_(layout),
        inks_(inks),
        bigEndian_(bigEndian),
        highByte_(layout.BitsPerSample == 16 && !bigEndian ? 1 : 0),
        pixelBytes_(static_cast<size_t>(layout.Samples) * (layout.BitsPerSample == 16 ? 2 : 1)) {}

  void Convert(const uint8_t* source, uint8_t* target) const {
    if (layout_.BitsPerSample == 16)
      ConvertSamples<2>(source, target);
    else
      ConvertSamples<1>(source, target);
  }

 private:
  template <int kSampleBytes>
  void ConvertSamples(const uint8_t* source, uint8_t* target) const {
    const int high = kSampleBytes == 2 ? highByte_ : 0;
    auto sample = [=](const uint8_t* pixel, int index) { return pixel[index * kSampleBytes + high]; };
    switch (layout_.Kind) {
      case rkIndices: std::memcpy(target, source, layout_.RowSize); break;
      case rkGrey:
        ForEachPixel(source, target, 1, [&](const uint8_t* in, uint8_t* out) { out[0] = sample(in, 0); });
        break;
      case rkBgr:
        if (kSampleBytes == 1) {
          SwapRedAndBlue(source, target, static_cast<int>(layout_.Width), 3);
          break;
        }
        ForEachPixel(source, target, 3, [&](const uint8_t* in, uint8_t* out) {
          out[0] = sample(in, 2), out[1] = sample(in, 1), out[2] = sample(in, 0);
        });
        break;
      case rkBgra:
        ForEachPixel(source, target, 4, [&](const uint8_t* in, uint8_t* out) {
          out[0] = sample(in, 2), out[1] = sample(in, 1), out[2] = sample(in, 0), out[3] = sample(in, 3);
          // Colours premultiplied by their opacity were drawn onto black: onto white they gain
          // what the opacity leaves.
          if (layout_.Premultiplied)
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::min(out[c] + 255 - out[3], 255));
        });
        break;
      case rkLab:
        ForEachPixel(source, target, 3, [](const uint8_t* in, uint8_t* out) {
          StoreBgr(out, LabToRgb8(in[0], static_cast<int8_t>(in[1]), static_cast<int8_t>(in[2])));
        });
        break;
      case rkCmyk:
        if (inks_)
          inks_.ToBgr(source, target, layout_.Width);
        else if (kSampleBytes == 1)
          ForEachPixel(source, target, 3,
                       [](const uint8_t* in, uint8_t* out) { StoreBgr(out, CmykToRgb8(in[0], in[1], in[2], in[3])); });
        else
          ForEachPixel(source, target, 3, [&](const uint8_t* in, uint8_t* out) {
            StoreBgr(out, CmykToRgb16(Get16(in, bigEndian_), Get16(in + 2, bigEndian_), Get16(in + 4, bigEndian_),
                                      Get16(in + 6, bigEndian_)));
          });
        break;
    }
  }

  static void StoreBgr(uint8_t* out, const TRgb& rgb) { out[0] = rgb.Blue, out[1] = rgb.Green, out[2] = rgb.Red; }

  template <typename TPixelFunction>
  void ForEachPixel(const uint8_t* source, uint8_t* target, size_t targetBytes, TPixelFunction convert) const {
    for (uint32_t x = 0; x < layout_.Width; ++x, source += pixelBytes_, target += targetBytes) convert(source, target);
  }

  const TLayout& layout_;
  const TInkConverter& inks_;
  const bool bigEndian_;
  const int highByte_;
  const size_t pixelBytes_;
};

std::unique_ptr<TDecoder> MakeDecoder(uint32_t compression) {
  if (compression == kLzwCompression) return std::make_unique<TTIFFLZW>();
  if (compression == kPackBitsCompression) return std::make_unique<TPackbitsRLE>();
  return nullptr;
}

// LZW as the first TIFF revisions wrote it puts the low bits first; such a stream starts with
// a clear code that reads as 0x00 followed by a byte with its lowest bit set.
bool IsOldStyleLzw(const std::vector<uint8_t>& packed, uint64_t size) {
  return size >= 2 && packed[0] == 0 && (packed[1] & 1) != 0;
}

// The field's value, 1 (as stored) where it names no orientation.
int OrientationOf(const TTiffFile& file) {
  const uint32_t orientation = file.Single(kOrientation, 1);
  return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
}

}  // namespace

TTIFFGraphic::TTIFFGraphic() { SetPixelFormat(pf24bit); }

const TGraphicClass& TTIFFGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TTIFFGraphic>("TTIFFGraphic", TBitmap::ClassInfo());
  return info;
}

void TTIFFGraphic::WriteStream(TStream&, const TWriteContext&) const {}

TImageFacts ReadTiffFacts(TStream& stream) {
  const int64_t start = stream.Position();
  try {
    TTiffFile file(stream);
    const TLayout layout = ReadLayout(file);
    ReadStrips(file, layout);
    return {.Width = static_cast<int>(layout.Width),
            .Height = static_cast<int>(layout.Height),
            .BitsPerPixel = layout.BitsPerSample * layout.Samples,
            .Frames = file.Pages(),
            .Orientation = OrientationOf(file),
            .Profile = file.Has(kIccProfile)};
  } catch (const ETIFFLayoutRefused&) {
    // A layout only libtiff reads.
    stream.SetPosition(start);
    return ReadFactsWithLibTiff(stream);
  }
}

void TTIFFGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  const int64_t start = stream.Position();
  if (page_ == 0) {
    try {
      LoadBaseline(stream, context);
      return;
    } catch (const ETIFFLayoutRefused&) {
      // read through libtiff below
    }
  }
  BeginRead(context);
  stream.SetPosition(start);
  TMemoryStream file;
  file.LoadFromStream(stream);
  ReadWithLibTiff(file.Memory(), file.Bytes().size(), page_, *this);
  Changed();
}

void TTIFFGraphic::LoadBaseline(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  SetOrientation(1);
  TTiffFile file(stream);
  const TLayout layout = ReadLayout(file);
  // The pixels stay as stored; the field turns the picture when it is shown.
  SetOrientation(OrientationOf(file));
  const std::vector<TStrip> strips = ReadStrips(file, layout);
  const TPalette palette = layout.ColorSamples == 1 ? ReadPalette(file, layout) : TPalette{};

  SetPixelFormat(layout.Format);
  SetSize(static_cast<int>(layout.Width), static_cast<int>(layout.Height));
  if (!palette.empty()) SetPalette(palette);

  const std::vector<uint8_t> profile = file.Bytes(kIccProfile);
  const TInkConverter inks = layout.Kind == rkCmyk ? TInkConverter(profile, {.BytesPerSample = layout.BitsPerSample / 8,
                                                                             .ExtraSamples = layout.Samples - 4,
                                                                             .BigEndian = file.BigEndian()})
                                                   : TInkConverter();
  const std::unique_ptr<TDecoder> decoder = MakeDecoder(layout.Compression);
  const TRowConverter converter(layout, file.BigEndian(), inks);
  uint32_t largestRows = 0;
  uint64_t largestPacked = 0;
  for (const TStrip& strip : strips) {
    largestRows = std::max(largestRows, strip.Rows);
    largestPacked = std::max(largestPacked, strip.ByteCount);
  }
  std::vector<uint8_t> rows(CheckedMul(largestRows, layout.RowSize));
  std::vector<uint8_t> packed(decoder ? largestPacked : 0);
  int y = 0;
  for (const TStrip& strip : strips) {
    const size_t unpacked = strip.Rows * layout.RowSize;
    if (decoder) {
      file.Read(strip.Offset, packed.data(), strip.ByteCount);
      if (layout.Compression == kLzwCompression && IsOldStyleLzw(packed, strip.ByteCount))
        Refuse("old-style LZW compression is not supported");
      std::fill_n(rows.begin(), unpacked, 0);
      const uint8_t* source = packed.data();
      decoder->ExpandBlock(source, rows.data(), strip.ByteCount, unpacked);
    } else {
      file.Read(strip.Offset, rows.data(), unpacked);
    }
    for (uint32_t i = 0; i < strip.Rows; ++i, ++y) {
      uint8_t* row = rows.data() + i * layout.RowSize;
      if (layout.Differencing) UndoDifferencing(row, layout, file.BigEndian());
      converter.Convert(row, ScanLine(y));
    }
  }
  if (layout.Kind != rkCmyk && layout.Kind != rkLab) ConvertToSrgb(*this, profile);
  Changed();
}

}  // namespace kolbrix::formats
