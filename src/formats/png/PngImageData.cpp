#include "formats/png/PngImageData.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "formats/core/ByteOrder.h"
#include "formats/png/PngChunkFrame.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngFilters.h"

namespace kolbrix::formats {

namespace {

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

size_t RowBytes(uint32_t pixels, int bitsPerPixel) { return (size_t{pixels} * bitsPerPixel + 7) / 8; }

// Bytes per complete pixel, 1 for pixels smaller than a byte: the distance of the "left" byte.
size_t FilterStep(int bitsPerPixel) { return std::max(1, bitsPerPixel / 8); }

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
      : stream_(stream), chunkLeft_(firstLength), crc_(ChunkNameCrc(MakeChunkName("IDAT"))), input_(kInputBlock) {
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
    crc_ = UpdateChunkCrc(crc_, input_.data(), size);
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
    crc_ = ChunkNameCrc(name);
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
  const int bitsPerPixel = PngBitsPerPixel(header.ColorType, header.BitDepth);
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
  const int bitsPerPixel = PngBitsPerPixel(header.ColorType, depth);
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

int PngBitsPerPixel(uint8_t colorType, uint8_t bitDepth) { return Channels(colorType) * bitDepth; }

void ReadImageData(TStream& stream, uint32_t firstLength, TPNGObject& image) {
  TImageDataReader reader(stream, firstLength);
  reader.Finish(DecodeRows(reader, *image.Header(), image.GammaTable()));
}

void WriteImageData(TStream& stream, const TPNGObject& image) {
  TImageDataWriter writer(stream, image.DeflateLevel(), static_cast<size_t>(image.IdatDataLimit()));
  EncodeRows(writer, *image.Header(), image.InverseGammaTable(), image.RowFilters(), image.InterlaceKind() == imAdam7);
  writer.Finish();
}

}  // namespace kolbrix::formats
