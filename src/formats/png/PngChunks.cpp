#include "formats/png/PngChunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>

#include "formats/core/ByteOrder.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

void PutBE32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t NameCrc(const TChunkName& name) {
  return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(name.data()), 4));
}

TPalette HalftonePrefix(int count) {
  const TPalette& halftone = HalftonePalette256();
  return TPalette(halftone.begin(), halftone.begin() + count);
}

TPixelFormat PlaneFormat(int bits) {
  switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    default: return pf24bit;
  }
}

// Expands a zTXt text, refusing one that grows beyond the limit. False when the data cannot be
// inflated.
bool InflateText(const uint8_t* data, size_t size, std::string& text) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  std::vector<uint8_t> buffer(64 * 1024);
  int code = Z_OK;
  while (code == Z_OK) {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    code = inflate(&z, Z_NO_FLUSH);
    text.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
    if (text.size() > TChunkzTXt::kMaxTextLength) {
      inflateEnd(&z);
      throw EPNGDecompressionBomb();
    }
  }
  inflateEnd(&z);
  return code == Z_STREAM_END;
}

bool DeflateText(const std::string& text, int level, std::vector<uint8_t>& out) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  const size_t start = out.size();
  out.resize(start + size);
  if (compress2(out.data() + start, &size, reinterpret_cast<const Bytef*>(text.data()),
                static_cast<uLong>(text.size()), level) != Z_OK)
    return false;
  out.resize(start + size);
  return true;
}

using TChunkFactory = std::unique_ptr<TChunk> (*)(TPNGObject&);

template <typename T>
std::unique_ptr<TChunk> MakeChunk(TPNGObject& owner) {
  return std::make_unique<T>(owner);
}

struct TChunkClass {
  TChunkName Name;
  TChunkFactory Create;
};

// The chunk classes, in the order they are registered.
constexpr TChunkClass kChunkClasses[] = {
    {MakeChunkName("IEND"), MakeChunk<TChunkIEND>}, {MakeChunkName("IHDR"), MakeChunk<TChunkIHDR>},
    {MakeChunkName("IDAT"), MakeChunk<TChunkIDAT>}, {MakeChunkName("PLTE"), MakeChunk<TChunkPLTE>},
    {MakeChunkName("gAMA"), MakeChunk<TChunkgAMA>}, {MakeChunkName("tRNS"), MakeChunk<TChunktRNS>},
    {MakeChunkName("pHYs"), MakeChunk<TChunkpHYs>}, {MakeChunkName("tIME"), MakeChunk<TChunktIME>},
    {MakeChunkName("tEXt"), MakeChunk<TChunktEXt>}, {MakeChunkName("zTXt"), MakeChunk<TChunkzTXt>},
};

const TChunkClass* FindChunkClass(const TChunkName& name) {
  for (const TChunkClass& entry : kChunkClasses)
    if (entry.Name == name) return &entry;
  return nullptr;
}

void ReadPngBytes(TStream& stream, void* buffer, size_t count) {
  if (static_cast<size_t>(stream.Read(buffer, static_cast<int64_t>(count))) != count) throw EPngUnexpectedEnd();
}

void ReadAndCheckPngCrc(TStream& stream, uint32_t crc) {
  uint8_t stored[4];
  ReadPngBytes(stream, stored, 4);
  if (Be32(stored) != crc) throw EPngInvalidCRC();
}

uint32_t UpdateCrc(uint32_t crc, const uint8_t* data, size_t length) {
  // zlib answers a null buffer with the initial value, so empty data must not reach it
  if (length == 0) return crc;
  return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(length)));
}

uint32_t PngCrc(const TChunkName& name, const uint8_t* data, size_t length) {
  return UpdateCrc(NameCrc(name), data, length);
}

// ---------------------------------------------------------------------------------------------
// Image data: row filters, the conversion between file rows and planes, and the zlib streams

// Compressed input is read in blocks of at most this size.
constexpr size_t kInputBlock = 65535;
// Rows are inflated and deflated in groups of about this many bytes: the fewer times zlib
// moves on to a new output buffer, the fewer matches it must copy through its own window.
constexpr size_t kRowGroupBytes = 4u << 20;

struct TPass {
  uint32_t RowStart, ColumnStart, RowStep, ColumnStep;
};
constexpr TPass kAdam7[] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                            {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
constexpr TPass kWholeImage[] = {{0, 0, 1, 1}};

std::span<const TPass> Passes(bool interlaced) {
  return interlaced ? std::span<const TPass>(kAdam7) : std::span<const TPass>(kWholeImage);
}

uint32_t PassSize(uint32_t size, uint32_t start, uint32_t step) { return (size + step - start - 1) / step; }

int Channels(uint8_t colorType) {
  switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

int BitsPerPixel(uint8_t colorType, uint8_t bitDepth) { return Channels(colorType) * bitDepth; }

// The grey levels of a colour plane of bits bits per pixel, through the gamma table.
TPalette GreyRamp(int bits, const TGammaTable& gamma) {
  const int count = 1 << bits;
  TPalette ramp(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const uint8_t level = gamma[static_cast<size_t>((i * 255 + (count - 1) / 2) / (count - 1))];
    ramp[static_cast<size_t>(i)] = {level, level, level, 0};
  }
  return ramp;
}

size_t RowBytes(uint32_t pixels, int bitsPerPixel) { return (size_t{pixels} * bitsPerPixel + 7) / 8; }

// Bytes per complete pixel, 1 for pixels smaller than a byte: the distance of the "left" byte.
size_t FilterStep(int bitsPerPixel) { return std::max(1, bitsPerPixel / 8); }

int PaethPredictor(int a, int b, int c) {
  // |p - a|, |p - b| and |p - c| for p = a + b - c
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Un-filters the filters that look left, pixel by pixel with the bytes to the left kept in
// registers (kStep is the filter step); the first pixel has zeros to its left.
template <TFilter kFilter, size_t kStep>
void UnfilterLeftward(uint8_t* row, const uint8_t* above, size_t length) {
  uint8_t left[kStep] = {};
  uint8_t corner[kStep] = {};
  for (size_t i = 0; i + kStep <= length; i += kStep)
    for (size_t c = 0; c < kStep; ++c) {
      int predicted;
      if constexpr (kFilter == TFilter::Sub)
        predicted = left[c];
      else if constexpr (kFilter == TFilter::Average)
        predicted = (left[c] + above[i + c]) >> 1;
      else
        predicted = PaethPredictor(left[c], above[i + c], corner[c]);
      left[c] = row[i + c] = static_cast<uint8_t>(row[i + c] + predicted);
      if constexpr (kFilter == TFilter::Paeth) corner[c] = above[i + c];
    }
}

template <TFilter kFilter>
void UnfilterLeftward(uint8_t* row, const uint8_t* above, size_t length, size_t step) {
  // rows are whole pixels: the step divides the row length
  switch (step) {
    case 1: return UnfilterLeftward<kFilter, 1>(row, above, length);
    case 2: return UnfilterLeftward<kFilter, 2>(row, above, length);
    case 3: return UnfilterLeftward<kFilter, 3>(row, above, length);
    case 4: return UnfilterLeftward<kFilter, 4>(row, above, length);
    case 6: return UnfilterLeftward<kFilter, 6>(row, above, length);
    default: return UnfilterLeftward<kFilter, 8>(row, above, length);
  }
}

void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* above, size_t length, size_t step) {
  switch (static_cast<TFilter>(filter)) {
    case TFilter::Up:
      for (size_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
      return;
    case TFilter::Sub: return UnfilterLeftward<TFilter::Sub>(row, above, length, step);
    case TFilter::Average: return UnfilterLeftward<TFilter::Average>(row, above, length, step);
    case TFilter::Paeth: return UnfilterLeftward<TFilter::Paeth>(row, above, length, step);
    default:  // None, and filter types that do not exist, leave the row as it is
      return;
  }
}

void ApplyFilter(TFilter filter, const uint8_t* row, const uint8_t* above, uint8_t* out, size_t length,
                 size_t step) {
  auto left = [&](size_t i) -> int { return i >= step ? row[i - step] : 0; };
  auto corner = [&](size_t i) -> int { return i >= step ? above[i - step] : 0; };
  switch (filter) {
    case TFilter::None: std::memcpy(out, row, length); break;
    case TFilter::Sub:
      for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - left(i));
      break;
    case TFilter::Up:
      for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
      break;
    case TFilter::Average:
      for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - ((left(i) + above[i]) >> 1));
      break;
    case TFilter::Paeth:
      for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<uint8_t>(row[i] - PaethPredictor(left(i), above[i], corner(i)));
      break;
  }
}

// The number of bytes equal to one of the two before them: the writer's measure of how well a
// filtered row will compress.
size_t Repetitions(const uint8_t* row, size_t length) {
  size_t count = 0;
  for (size_t j = 2; j < length; ++j) count += row[j] == row[j - 1] || row[j] == row[j - 2];
  return count;
}

// Filters row into out with the filter of filters that makes it the most repetitive.
TFilter FilterRow(TFilters filters, const uint8_t* row, const uint8_t* above, uint8_t* out, size_t length,
                  size_t step, std::vector<uint8_t>& scratch) {
  constexpr TFilter kOrder[] = {TFilter::None, TFilter::Sub, TFilter::Up, TFilter::Average, TFilter::Paeth};
  if (filters.Empty() || filters == TFilters{TFilter::None}) filters = {TFilter::None};
  if (filters.Count() == 1) {
    for (TFilter f : kOrder)
      if (filters.Contains(f)) {
        ApplyFilter(f, row, above, out, length, step);
        return f;
      }
  }
  TFilter best = TFilter::None;
  size_t bestCount = 0;
  scratch.resize(length);
  for (TFilter f : kOrder) {
    if (!filters.Contains(f)) continue;
    ApplyFilter(f, row, above, scratch.data(), length, step);
    const size_t count = Repetitions(scratch.data(), length);
    if (count > bestCount) {
      best = f;
      bestCount = count;
      std::memcpy(out, scratch.data(), length);
    }
  }
  if (best == TFilter::None) std::memcpy(out, row, length);
  return best;
}

// Where the pixels of one file row go: the first column and the distance between columns.
struct TPlacement {
  uint32_t First;
  uint32_t Step;
};

struct TPlaneRow {
  uint8_t* Color;
  uint8_t* Alpha;
  uint8_t* Low;
};

using TRowDecoder = void (*)(const uint8_t* source, uint32_t count, TPlacement place, const TPlaneRow& target,
                             const TGammaTable& gamma);
using TRowEncoder = void (*)(const TPlaneRow& source, uint32_t count, TPlacement place, uint8_t* target,
                             const TGammaTable& inverse);

// Grey and palette samples of a sub-byte or byte depth; a 2-bit grey value v is held as v × 5 so
// that it indexes a 16-level ramp.
template <int kSourceBits, int kPlaneBits, unsigned kScale>
void DecodePacked(const uint8_t* source, uint32_t count, TPlacement place, const TPlaneRow& target,
                  const TGammaTable&) {
  if constexpr (kSourceBits == kPlaneBits) {
    if (place.Step == 1) {
      std::memcpy(target.Color, source, RowBytes(count, kSourceBits));
      return;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    const size_t x = place.First + size_t{i} * place.Step;
    const unsigned value = PackedSample(source, i, kSourceBits) * kScale;
    target.Color[x * kPlaneBits / 8] |= static_cast<uint8_t>(value << (8 - kPlaneBits - x * kPlaneBits % 8));
  }
}

// Samples of whole bytes: grey (1 channel), grey and alpha (2), colour (3), colour and alpha (4).
template <int kChannels, int kSampleBytes>
void DecodeSamples(const uint8_t* source, uint32_t count, TPlacement place, const TPlaneRow& target,
                   const TGammaTable& gamma) {
  constexpr bool kColor = kChannels >= 3;
  constexpr bool kAlpha = kChannels % 2 == 0;
  constexpr bool kLow = kSampleBytes == 2;
  for (uint32_t i = 0; i < count; ++i, source += kChannels * kSampleBytes) {
    const size_t x = place.First + size_t{i} * place.Step;
    if constexpr (kColor) {
      uint8_t* color = target.Color + 3 * x;
      color[0] = gamma[source[2 * kSampleBytes]];
      color[1] = gamma[source[kSampleBytes]];
      color[2] = gamma[source[0]];
      if constexpr (kLow) {
        uint8_t* low = target.Low + 3 * x;
        low[0] = gamma[source[5]];
        low[1] = gamma[source[3]];
        low[2] = gamma[source[1]];
      }
    } else {
      target.Color[x] = source[0];
      if constexpr (kLow) target.Low[x] = source[1];
    }
    if constexpr (kAlpha) target.Alpha[x] = source[(kChannels - 1) * kSampleBytes];
  }
}

TRowDecoder FindDecoder(uint8_t colorType, uint8_t bitDepth) {
  switch (colorType * 100 + bitDepth) {
    case 1:
    case 301: return DecodePacked<1, 1, 1>;
    case 2: return DecodePacked<2, 4, 5>;
    case 302: return DecodePacked<2, 4, 1>;
    case 4:
    case 304: return DecodePacked<4, 4, 1>;
    case 8:
    case 308: return DecodePacked<8, 8, 1>;
    case 16: return DecodeSamples<1, 2>;
    case 208: return DecodeSamples<3, 1>;
    case 216: return DecodeSamples<3, 2>;
    case 408: return DecodeSamples<2, 1>;
    case 416: return DecodeSamples<2, 2>;
    case 608: return DecodeSamples<4, 1>;
    case 616: return DecodeSamples<4, 2>;
    default: throw EPngInvalidIHDR();
  }
}

template <int kBits>
void EncodePacked(const TPlaneRow& source, uint32_t count, TPlacement place, uint8_t* target, const TGammaTable&) {
  if (place.Step == 1) {
    std::memcpy(target, source.Color, RowBytes(count, kBits));
    return;
  }
  std::memset(target, 0, RowBytes(count, kBits));
  for (uint32_t i = 0; i < count; ++i)
    StorePackedSample(target, i, kBits, PackedSample(source.Color, place.First + size_t{i} * place.Step, kBits));
}

// The planes hold 8 bits of each sample; 16-bit files get them as the high byte.
template <int kChannels, int kSampleBytes>
void EncodeSamples(const TPlaneRow& source, uint32_t count, TPlacement place, uint8_t* target,
                   const TGammaTable& inverse) {
  constexpr bool kColor = kChannels >= 3;
  constexpr bool kAlpha = kChannels % 2 == 0;
  auto put = [&target](uint8_t value) {
    *target++ = value;
    if constexpr (kSampleBytes == 2) *target++ = 0;
  };
  for (uint32_t i = 0; i < count; ++i) {
    const size_t x = place.First + size_t{i} * place.Step;
    if constexpr (kColor) {
      const uint8_t* color = source.Color + 3 * x;
      put(inverse[color[2]]);
      put(inverse[color[1]]);
      put(inverse[color[0]]);
    } else {
      put(source.Color[x]);
    }
    if constexpr (kAlpha) put(source.Alpha[x]);
  }
}

// Encoders by colour type and the depth written (a 2-bit image is written with 4 bits).
TRowEncoder FindEncoder(uint8_t colorType, uint8_t bitDepth) {
  switch (colorType * 100 + bitDepth) {
    case 1:
    case 301: return EncodePacked<1>;
    case 4:
    case 304: return EncodePacked<4>;
    case 8:
    case 308: return EncodePacked<8>;
    case 16: return EncodeSamples<1, 2>;
    case 208: return EncodeSamples<3, 1>;
    case 216: return EncodeSamples<3, 2>;
    case 408: return EncodeSamples<2, 1>;
    case 416: return EncodeSamples<2, 2>;
    case 608: return EncodeSamples<4, 1>;
    case 616: return EncodeSamples<4, 2>;
    default: throw EPngInvalidIHDR();
  }
}

TPlaneRow PlaneRow(TChunkIHDR& header, uint32_t y) {
  return {header.ColorPlane().ScanLine(static_cast<int>(y)), header.HasAlphaPlane() ? header.AlphaRow(y) : nullptr,
          header.HasLowBytePlane() ? header.LowByteRow(y) : nullptr};
}

TPlaneRow PlaneRow(const TChunkIHDR& header, uint32_t y) {
  return {const_cast<uint8_t*>(header.ColorPlane().ScanLine(static_cast<int>(y))),
          header.HasAlphaPlane() ? const_cast<uint8_t*>(header.AlphaRow(y)) : nullptr,
          header.HasLowBytePlane() ? const_cast<uint8_t*>(header.LowByteRow(y)) : nullptr};
}

// The inflate side: the concatenated data of consecutive IDAT chunks, read block by block with
// every chunk's CRC checked.
class TImageDataReader {
 public:
  TImageDataReader(TStream& stream, uint32_t firstLength)
      : stream_(stream), chunkLeft_(firstLength), crc_(NameCrc(MakeChunkName("IDAT"))), input_(kInputBlock) {
    const int code = inflateInit(&z_);
    if (code != Z_OK) throw EPNGZLIBError(code);
  }
  ~TImageDataReader() { inflateEnd(&z_); }
  TImageDataReader(const TImageDataReader&) = delete;
  TImageDataReader& operator=(const TImageDataReader&) = delete;

  // Fills count bytes; the data must not end, nor ask for a dictionary, before.
  void Inflate(uint8_t* out, size_t count) {
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(count);
    while (z_.avail_out > 0) {
      if (ended_) throw EPNGZLIBError(Z_STREAM_END);
      if (z_.avail_in == 0) Refill();
      const int code = inflate(&z_, Z_NO_FLUSH);
      if (code == Z_STREAM_END)
        ended_ = true;
      else if (code != Z_OK)
        throw EPNGZLIBError(code);
    }
  }

  // Passes over what is left of the current chunk, which usually holds the end of the compressed
  // stream, and checks its CRC. What the rest inflates to is counted, not kept: far more than the
  // image needs is refused as a bomb.
  void Finish(uint64_t imageBytes) {
    const uint64_t allowed = imageBytes + kInputBlock;
    uint64_t extra = 0;
    std::vector<uint8_t> scratch(kInputBlock);
    for (;;) {
      while (!ended_ && z_.avail_in > 0) {
        z_.next_out = scratch.data();
        z_.avail_out = static_cast<uInt>(scratch.size());
        const int code = inflate(&z_, Z_NO_FLUSH);
        extra += scratch.size() - z_.avail_out;
        if (extra > allowed) throw EPNGDecompressionBomb();
        // damage after the last row costs no pixel: the rest is only checked by its CRC
        if (code != Z_OK) ended_ = true;
      }
      if (chunkLeft_ == 0) break;
      ReadBlock();
    }
    ReadAndCheckPngCrc(stream_, crc_);
  }

 private:
  void ReadBlock() {
    const size_t size = std::min<size_t>(kInputBlock, chunkLeft_);
    ReadPngBytes(stream_, input_.data(), size);
    crc_ = UpdateCrc(crc_, input_.data(), size);
    chunkLeft_ -= static_cast<uint32_t>(size);
    z_.next_in = input_.data();
    z_.avail_in = static_cast<uInt>(size);
  }

  void Refill() {
    while (chunkLeft_ == 0) NextChunk();
    ReadBlock();
  }

  void NextChunk() {
    ReadAndCheckPngCrc(stream_, crc_);
    uint8_t head[8];
    ReadPngBytes(stream_, head, 8);
    const TChunkName name{static_cast<char>(head[4]), static_cast<char>(head[5]), static_cast<char>(head[6]),
                          static_cast<char>(head[7])};
    if (name != MakeChunkName("IDAT")) throw EPNGMissingMultipleIDAT();
    chunkLeft_ = Be32(head);
    crc_ = NameCrc(name);
  }

  TStream& stream_;
  uint32_t chunkLeft_;
  uint32_t crc_;
  std::vector<uint8_t> input_;
  z_stream z_{};
  bool ended_ = false;
};

// The deflate side: compressed data in IDAT chunks of limit bytes, the last one shorter.
class TImageDataWriter {
 public:
  TImageDataWriter(TStream& stream, int level, size_t limit) : stream_(stream), output_(limit) {
    const int code = deflateInit(&z_, level);
    if (code != Z_OK) throw EPNGZLIBError(code);
    z_.next_out = output_.data();
    z_.avail_out = static_cast<uInt>(output_.size());
  }
  ~TImageDataWriter() { deflateEnd(&z_); }
  TImageDataWriter(const TImageDataWriter&) = delete;
  TImageDataWriter& operator=(const TImageDataWriter&) = delete;

  void Write(const uint8_t* data, size_t count) {
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(count);
    while (z_.avail_in > 0) Deflate(Z_NO_FLUSH);
  }

  void Finish() {
    while (Deflate(Z_FINISH) != Z_STREAM_END) {
    }
    if (z_.avail_out < output_.size() || chunksWritten_ == 0) WriteChunk();
  }

 private:
  int Deflate(int flush) {
    if (z_.avail_out == 0) WriteChunk();
    const int code = deflate(&z_, flush);
    if (code < 0 && code != Z_BUF_ERROR) throw EPNGZLIBError(code);
    return code;
  }

  void WriteChunk() {
    WritePngChunk(stream_, MakeChunkName("IDAT"), output_.data(),
                  static_cast<uint32_t>(output_.size() - z_.avail_out));
    ++chunksWritten_;
    z_.next_out = output_.data();
    z_.avail_out = static_cast<uInt>(output_.size());
  }

  TStream& stream_;
  std::vector<uint8_t> output_;
  z_stream z_{};
  int chunksWritten_ = 0;
};

// Rows of one pass held as filter byte and data, a group at a time.
class TRowGroup {
 public:
  TRowGroup(size_t maxRowBytes, uint32_t maxRows)
      : buffer_(std::clamp<size_t>(kRowGroupBytes / (maxRowBytes + 1), 1, maxRows) * (maxRowBytes + 1)) {}
  void StartPass(size_t rowBytes) {
    stride_ = rowBytes + 1;
    rowsPerGroup_ = buffer_.size() / stride_;
  }
  uint32_t RowsPerGroup() const { return static_cast<uint32_t>(rowsPerGroup_); }
  uint8_t* Row(uint32_t index) { return buffer_.data() + index * stride_; }
  size_t Bytes(uint32_t rows) const { return rows * stride_; }

 private:
  std::vector<uint8_t> buffer_;
  size_t stride_ = 1;
  size_t rowsPerGroup_ = 1;
};

// Decodes every row into the planes; returns the number of bytes inflated.
uint64_t DecodeRows(TImageDataReader& reader, TChunkIHDR& header, const TGammaTable& gamma) {
  const TRowDecoder decode = FindDecoder(header.ColorType, header.BitDepth);
  const int bitsPerPixel = BitsPerPixel(header.ColorType, header.BitDepth);
  const size_t step = FilterStep(bitsPerPixel);
  const size_t maxRowBytes = RowBytes(header.Width, bitsPerPixel);
  TRowGroup group(maxRowBytes, header.Height);
  std::vector<uint8_t> zeros(maxRowBytes, 0);
  std::vector<uint8_t> previous(maxRowBytes);
  uint64_t inflated = 0;
  for (const TPass& pass : Passes(header.InterlaceMethod == 1)) {
    const uint32_t width = PassSize(header.Width, pass.ColumnStart, pass.ColumnStep);
    const uint32_t height = PassSize(header.Height, pass.RowStart, pass.RowStep);
    const size_t rowBytes = RowBytes(width, bitsPerPixel);
    if (rowBytes == 0 || height == 0) continue;
    group.StartPass(rowBytes);
    const uint8_t* above = zeros.data();
    for (uint32_t done = 0; done < height;) {
      const uint32_t rows = std::min(group.RowsPerGroup(), height - done);
      reader.Inflate(group.Row(0), group.Bytes(rows));
      inflated += group.Bytes(rows);
      for (uint32_t r = 0; r < rows; ++r) {
        uint8_t* row = group.Row(r);
        Unfilter(row[0], row + 1, above, rowBytes, step);
        const uint32_t y = pass.RowStart + (done + r) * pass.RowStep;
        decode(row + 1, width, {pass.ColumnStart, pass.ColumnStep}, PlaneRow(header, y), gamma);
        above = row + 1;
      }
      std::memcpy(previous.data(), above, rowBytes);
      above = previous.data();
      done += rows;
    }
  }
  return inflated;
}

void EncodeRows(TImageDataWriter& writer, const TChunkIHDR& header, const TGammaTable& inverse, TFilters filters,
                bool interlaced) {
  const uint8_t depth = header.BitDepth == 2 ? 4 : header.BitDepth;
  const TRowEncoder encode = FindEncoder(header.ColorType, depth);
  const int bitsPerPixel = BitsPerPixel(header.ColorType, depth);
  const size_t step = FilterStep(bitsPerPixel);
  const size_t maxRowBytes = RowBytes(header.Width, bitsPerPixel);
  TRowGroup group(maxRowBytes, header.Height);
  std::vector<uint8_t> row(maxRowBytes), above(maxRowBytes), scratch;
  for (const TPass& pass : Passes(interlaced)) {
    const uint32_t width = PassSize(header.Width, pass.ColumnStart, pass.ColumnStep);
    const uint32_t height = PassSize(header.Height, pass.RowStart, pass.RowStep);
    const size_t rowBytes = RowBytes(width, bitsPerPixel);
    if (rowBytes == 0 || height == 0) continue;
    group.StartPass(rowBytes);
    std::fill(above.begin(), above.end(), 0);
    for (uint32_t done = 0; done < height;) {
      const uint32_t rows = std::min(group.RowsPerGroup(), height - done);
      for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t y = pass.RowStart + (done + r) * pass.RowStep;
        encode(PlaneRow(header, y), width, {pass.ColumnStart, pass.ColumnStep}, row.data(), inverse);
        uint8_t* out = group.Row(r);
        out[0] = static_cast<uint8_t>(FilterRow(filters, row.data(), above.data(), out + 1, rowBytes, step, scratch));
        std::swap(row, above);
      }
      writer.Write(group.Row(0), group.Bytes(rows));
      done += rows;
    }
  }
}

}  // namespace

void WritePngChunk(TStream& stream, const TChunkName& name, const uint8_t* data, uint32_t length) {
  std::vector<uint8_t> head;
  PutBE32(head, length);
  head.insert(head.end(), name.begin(), name.end());
  stream.WriteBuffer(head.data(), 8);
  stream.WriteBuffer(data, length);
  stream.WriteUInt32BE(PngCrc(name, data, length));
}

// ---------------------------------------------------------------------------------------------
// TChunk

TChunk::TChunk(TPNGObject& owner, const TChunkName& name) : name_(name), owner_(owner) {}

std::unique_ptr<TChunk> TChunk::Create(TPNGObject& owner, const TChunkName& name) {
  if (const TChunkClass* entry = FindChunkClass(name)) return entry->Create(owner);
  return std::make_unique<TChunk>(owner, name);
}

bool TChunk::IsRegistered(const TChunkName& name) { return FindChunkClass(name) != nullptr; }

void TChunk::RequireSameClass(const TChunk& source) const {
  if (typeid(source) != typeid(*this)) throw EPngError(kPngIncompatibleChunks);
}

void TChunk::Assign(const TChunk& source) {
  RequireSameClass(source);
  name_ = source.name_;
  data_ = source.data_;
}

bool TChunk::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  name_ = name;
  if (static_cast<uint64_t>(stream.Remaining()) < uint64_t{length} + 4) throw EPngUnexpectedEnd();
  data_.resize(length);
  ReadPngBytes(stream, data_.data(), length);
  ReadAndCheckPngCrc(stream, PngCrc(name_, data_.data(), length));
  return true;
}

void TChunk::WriteChunk(TStream& stream, const std::vector<uint8_t>& data) const {
  WritePngChunk(stream, name_, data.data(), static_cast<uint32_t>(data.size()));
}

void TChunk::SaveToStream(TStream& stream) const { WriteChunk(stream, BuildData()); }

// ---------------------------------------------------------------------------------------------
// TChunkIHDR

TChunkIHDR::TChunkIHDR(TPNGObject& owner) : TChunk(owner, MakeChunkName("IHDR")) {}

bool TChunkIHDR::IsSupported(uint8_t colorType, uint8_t bitDepth) {
  switch (colorType) {
    case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6: return bitDepth == 8 || bitDepth == 16;
    default: return false;
  }
}

int TChunkIHDR::ColorPlaneBits() const {
  if (ColorType == 2 || ColorType == 6) return 24;
  if (BitDepth == 2) return 4;
  return BitDepth == 16 ? 8 : BitDepth;
}

void TChunkIHDR::Assign(const TChunk& source) {
  TChunk::Assign(source);
  const auto& header = static_cast<const TChunkIHDR&>(source);
  Width = header.Width;
  Height = header.Height;
  BitDepth = header.BitDepth;
  ColorType = header.ColorType;
  CompressionMethod = header.CompressionMethod;
  FilterMethod = header.FilterMethod;
  InterlaceMethod = header.InterlaceMethod;
  colorPlane_.Assign(header.colorPlane_);
  alpha_ = header.alpha_;
  lowBytes_ = header.lowBytes_;
  lowStride_ = header.lowStride_;
}

bool TChunkIHDR::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  if (data_.size() < 13) throw EPngInvalidIHDR();
  Width = Be32(&data_[0]);
  Height = Be32(&data_[4]);
  BitDepth = data_[8];
  ColorType = data_[9];
  CompressionMethod = data_[10];
  FilterMethod = data_[11];
  InterlaceMethod = data_[12];
  if (Width > 65535 || Height > 65535) throw EPNGSizeExceeds();
  if (CompressionMethod != 0) throw EPNGUnknownCompression();
  if (InterlaceMethod > 1) throw EPNGUnknownInterlace();
  if (Width == 0 || Height == 0 || !IsSupported(ColorType, BitDepth)) throw EPngInvalidIHDR();
  // Deflate expands at most about 1032 times: a file too short to hold the image data is refused
  // before the planes are made.
  const uint64_t pixelBytes = CheckedMul(CheckedMul(Width, Height), BitsPerPixel(ColorType, BitDepth)) / 8;
  if (pixelBytes / 1032 > static_cast<uint64_t>(stream.Remaining()) + 64) throw EPngUnexpectedEnd();
  Owner().SetInterlaceKind(InterlaceMethod == 1 ? imAdam7 : imNone);
  PrepareImageData();
  return true;
}

void TChunkIHDR::PrepareImageData() {
  const int bits = ColorPlaneBits();
  const uint64_t alphaSize = HasAlphaPlane() ? CheckedMul(Width, Height) : 0;
  const uint64_t lowStride = static_cast<uint64_t>(TBitmap::BytesPerScanLine(static_cast<int>(Width), bits));
  const uint64_t lowSize = HasLowBytePlane() ? CheckedMul(lowStride, Height) : 0;
  if (CheckedAdd(alphaSize, lowSize) > TBitmap::PixelBufferLimit()) throw EPNGOutMemory();
  alpha_.clear();
  lowBytes_.clear();
  colorPlane_.Assign(TBitmap(static_cast<int>(Width), static_cast<int>(Height), PlaneFormat(bits)));
  if (ColorType == 3)
    colorPlane_.SetPalette(HalftonePrefix(1 << bits));
  else if (bits < 24)
    colorPlane_.SetPalette(GreyRamp(bits, Owner().GammaTable()));
  alpha_.assign(alphaSize, 0);
  lowStride_ = lowStride;
  lowBytes_.assign(lowSize, 0);
}

void TChunkIHDR::Resize(uint32_t width, uint32_t height) {
  const uint32_t keptWidth = std::min(width, Width);
  const uint32_t keptHeight = std::min(height, Height);
  if (HasAlphaPlane()) {
    std::vector<uint8_t> alpha(CheckedMul(width, height), 255);
    for (uint32_t y = 0; y < keptHeight; ++y) std::memcpy(&alpha[size_t{y} * width], AlphaRow(y), keptWidth);
    alpha_ = std::move(alpha);
  }
  colorPlane_.SetSize(static_cast<int>(width), static_cast<int>(height));
  if (HasLowBytePlane()) {
    const size_t stride = static_cast<size_t>(colorPlane_.BytesPerScanLine());
    const size_t keptBytes = size_t{keptWidth} * (ColorPlaneBits() / 8);
    std::vector<uint8_t> low(CheckedMul(stride, height), 0);
    for (uint32_t y = 0; y < keptHeight; ++y) std::memcpy(&low[y * stride], LowByteRow(y), keptBytes);
    lowBytes_ = std::move(low);
    lowStride_ = stride;
  }
  Width = width;
  Height = height;
}

std::vector<uint8_t> TChunkIHDR::BuildData() const {
  std::vector<uint8_t> data;
  PutBE32(data, Width);
  PutBE32(data, Height);
  // A 2-bit image is held, and so written, with 4 bits per pixel.
  data.insert(data.end(), {static_cast<uint8_t>(BitDepth == 2 ? 4 : BitDepth), ColorType, CompressionMethod,
                           FilterMethod, static_cast<uint8_t>(Owner().InterlaceKind() == imAdam7 ? 1 : 0)});
  return data;
}

// ---------------------------------------------------------------------------------------------
// TChunkPLTE

TChunkPLTE::TChunkPLTE(TPNGObject& owner) : TChunk(owner, MakeChunkName("PLTE")) {}

bool TChunkPLTE::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  if (length % 3 != 0 || length / 3 > 256) throw EPNGInvalidPalette();
  TChunk::LoadFromStream(stream, name, length);
  count_ = static_cast<int>(length / 3);
  TBitmap& plane = Owner().Header()->ColorPlane();
  TPalette table = plane.GetPalette();
  const TGammaTable& gamma = Owner().GammaTable();
  const size_t replaced = std::min(table.size(), static_cast<size_t>(count_));
  for (size_t i = 0; i < replaced; ++i)
    table[i] = {gamma[data_[3 * i]], gamma[data_[3 * i + 1]], gamma[data_[3 * i + 2]], 0};
  if (replaced > 0) plane.SetPalette(table);
  return true;
}

void TChunkPLTE::Assign(const TChunk& source) {
  TChunk::Assign(source);
  count_ = static_cast<const TChunkPLTE&>(source).count_;
}

TPaletteEntry TChunkPLTE::Item(int index) const {
  const TPalette table = Owner().Header()->ColorPlane().GetPalette();
  const int count = count_ > 0 ? count_ : static_cast<int>(table.size());
  if (index < 0 || index >= count || index >= static_cast<int>(table.size())) throw EPngError(kPngNoSuchPaletteEntry);
  return table[static_cast<size_t>(index)];
}

std::vector<uint8_t> TChunkPLTE::BuildData() const {
  const TPalette table = Owner().Header()->ColorPlane().GetPalette();
  const TGammaTable& inverse = Owner().InverseGammaTable();
  const size_t count = count_ > 0 ? static_cast<size_t>(count_) : table.size();
  std::vector<uint8_t> data;
  for (size_t i = 0; i < count; ++i) {
    if (i < table.size())
      data.insert(data.end(), {inverse[table[i].peRed], inverse[table[i].peGreen], inverse[table[i].peBlue]});
    else  // entries beyond the colour table, such as a suggested palette of a true-colour image
      data.insert(data.end(), data_.begin() + static_cast<ptrdiff_t>(3 * i),
                  data_.begin() + static_cast<ptrdiff_t>(3 * i + 3));
  }
  return data;
}

// ---------------------------------------------------------------------------------------------
// TChunkIDAT

TChunkIDAT::TChunkIDAT(TPNGObject& owner) : TChunk(owner, MakeChunkName("IDAT")) {}

bool TChunkIDAT::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  name_ = name;
  TChunkIHDR& header = *Owner().Header();
  if (header.ColorType == 0 || header.ColorType == 4)
    header.ColorPlane().SetPalette(GreyRamp(header.ColorPlaneBits(), Owner().GammaTable()));
  TImageDataReader reader(stream, length);
  reader.Finish(DecodeRows(reader, header, Owner().GammaTable()));
  return true;
}

void TChunkIDAT::SaveToStream(TStream& stream) const {
  const TPNGObject& owner = Owner();
  TImageDataWriter writer(stream, owner.DeflateLevel(), static_cast<size_t>(owner.IdatDataLimit()));
  EncodeRows(writer, *owner.Header(), owner.InverseGammaTable(), owner.RowFilters(), owner.InterlaceKind() == imAdam7);
  writer.Finish();
}

// ---------------------------------------------------------------------------------------------
// TChunktRNS

TChunktRNS::TChunktRNS(TPNGObject& owner) : TChunk(owner, MakeChunkName("tRNS")) { AlphaTable.fill(255); }

bool TChunktRNS::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  if (length > 256) throw EPNGInvalidPalette();
  TChunk::LoadFromStream(stream, name, length);
  AlphaTable.fill(255);
  std::copy(data_.begin(), data_.end(), AlphaTable.begin());
  return true;
}

void TChunktRNS::Assign(const TChunk& source) {
  TChunk::Assign(source);
  AlphaTable = static_cast<const TChunktRNS&>(source).AlphaTable;
}

void TChunktRNS::SetLength(size_t length) { data_.assign(std::min<size_t>(length, 256), 255); }

bool TChunktRNS::BitTransparency() const { return Owner().TransparencyMode() == ptKeyColor; }

uint16_t TChunktRNS::KeySample(int channel) const {
  return Be16(&AlphaTable[2 * channel]);
}

std::vector<uint8_t> TChunktRNS::BuildData() const {
  return std::vector<uint8_t>(AlphaTable.begin(), AlphaTable.begin() + static_cast<ptrdiff_t>(data_.size()));
}

// ---------------------------------------------------------------------------------------------
// TChunkgAMA, TChunkpHYs, TChunktIME

TChunkgAMA::TChunkgAMA(TPNGObject& owner) : TChunk(owner, MakeChunkName("gAMA")) {}

bool TChunkgAMA::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  if (data_.size() >= 4) {
    Gamma = Be32(data_.data());
    Owner().SetGamma(Gamma);
  }
  return true;
}

void TChunkgAMA::Assign(const TChunk& source) {
  TChunk::Assign(source);
  Gamma = static_cast<const TChunkgAMA&>(source).Gamma;
}

std::vector<uint8_t> TChunkgAMA::BuildData() const {
  std::vector<uint8_t> data;
  PutBE32(data, Gamma);
  return data;
}

TChunkpHYs::TChunkpHYs(TPNGObject& owner) : TChunk(owner, MakeChunkName("pHYs")) {}

bool TChunkpHYs::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  parsed_ = length == 9;
  if (parsed_) {
    PPUnitX = Be32(&data_[0]);
    PPUnitY = Be32(&data_[4]);
    UnitType = data_[8];
  }
  return true;
}

void TChunkpHYs::Assign(const TChunk& source) {
  TChunk::Assign(source);
  const auto& other = static_cast<const TChunkpHYs&>(source);
  PPUnitX = other.PPUnitX;
  PPUnitY = other.PPUnitY;
  UnitType = other.UnitType;
  parsed_ = other.parsed_;
}

std::vector<uint8_t> TChunkpHYs::BuildData() const {
  if (!parsed_) return data_;
  std::vector<uint8_t> data;
  PutBE32(data, PPUnitX);
  PutBE32(data, PPUnitY);
  data.push_back(UnitType);
  return data;
}

TChunktIME::TChunktIME(TPNGObject& owner) : TChunk(owner, MakeChunkName("tIME")) {}

bool TChunktIME::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  parsed_ = length == 7;
  if (parsed_) {
    Year = Be16(data_.data());
    Month = data_[2];
    Day = data_[3];
    Hour = data_[4];
    Minute = data_[5];
    Second = data_[6];
  }
  return true;
}

void TChunktIME::Assign(const TChunk& source) {
  TChunk::Assign(source);
  const auto& other = static_cast<const TChunktIME&>(source);
  Year = other.Year;
  Month = other.Month;
  Day = other.Day;
  Hour = other.Hour;
  Minute = other.Minute;
  Second = other.Second;
  parsed_ = other.parsed_;
}

std::vector<uint8_t> TChunktIME::BuildData() const {
  if (!parsed_) return data_;
  return {static_cast<uint8_t>(Year >> 8), static_cast<uint8_t>(Year), Month, Day, Hour, Minute, Second};
}

// ---------------------------------------------------------------------------------------------
// TChunktEXt, TChunkzTXt

TChunktEXt::TChunktEXt(TPNGObject& owner) : TChunk(owner, MakeChunkName("tEXt")) {}

TChunktEXt::TChunktEXt(TPNGObject& owner, const TChunkName& name) : TChunk(owner, name) {}

std::vector<uint8_t> TChunktEXt::SplitKeyword() {
  const auto zero = std::find(data_.begin(), data_.end(), uint8_t{0});
  Keyword.assign(data_.begin(), zero);
  return std::vector<uint8_t>(zero == data_.end() ? zero : zero + 1, data_.end());
}

bool TChunktEXt::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  parsed_ = length > 2;
  if (parsed_) {
    const std::vector<uint8_t> text = SplitKeyword();
    Text.assign(text.begin(), text.end());
  }
  return true;
}

void TChunktEXt::Assign(const TChunk& source) {
  TChunk::Assign(source);
  const auto& other = static_cast<const TChunktEXt&>(source);
  Keyword = other.Keyword;
  Text = other.Text;
  parsed_ = other.parsed_;
}

std::vector<uint8_t> TChunktEXt::BuildData() const {
  if (!parsed_) return data_;
  std::vector<uint8_t> data(Keyword.begin(), Keyword.end());
  data.push_back(0);
  data.insert(data.end(), Text.begin(), Text.end());
  return data;
}

TChunkzTXt::TChunkzTXt(TPNGObject& owner) : TChunktEXt(owner, MakeChunkName("zTXt")) {}

bool TChunkzTXt::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  parsed_ = length > 3;
  if (parsed_) {
    const std::vector<uint8_t> rest = SplitKeyword();
    // The method byte is skipped unexamined; a text that cannot be inflated is left empty.
    Text.clear();
    if (rest.size() > 1 && !InflateText(rest.data() + 1, rest.size() - 1, Text)) Text.clear();
  }
  return true;
}

std::vector<uint8_t> TChunkzTXt::BuildData() const {
  if (!parsed_) return data_;
  std::vector<uint8_t> data(Keyword.begin(), Keyword.end());
  data.insert(data.end(), {0, 0});
  if (!DeflateText(Text.empty() ? std::string(" ") : Text, Owner().DeflateLevel(), data)) return {};
  return data;
}

void TChunkzTXt::SaveToStream(TStream& stream) const {
  const std::vector<uint8_t> data = BuildData();
  // A text that could not be compressed is left out of the file.
  if (parsed_ && data.empty()) return;
  WriteChunk(stream, data);
}

// ---------------------------------------------------------------------------------------------
// TChunkIEND

TChunkIEND::TChunkIEND(TPNGObject& owner) : TChunk(owner, MakeChunkName("IEND")) {}

bool TChunkIEND::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  return false;
}

}  // namespace kolbrix::formats
