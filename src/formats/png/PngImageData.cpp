#include "formats/png/PngImageData.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "formats/core/CheckedMath.h"
#include "formats/core/Streams.h"
#include "formats/png/PngChunkFrame.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngDeflater.h"
#include "formats/png/PngErrors.h"
#include "formats/png/PngFilters.h"
#include "formats/png/PngInflater.h"
#include "formats/png/PngReadAhead.h"

namespace kolbrix::formats {

namespace {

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

// Bytes of the rows of every pass, each with its filter byte.
uint64_t ImageDataSize(const TChunkIHDR& header, int bitsPerPixel, bool interlaced) {
  uint64_t size = 0;
  for (const TPass& pass : Passes(interlaced)) {
    const uint32_t width = PassSize(header.Width, pass.ColumnStart, pass.ColumnStep);
    const uint32_t height = PassSize(header.Height, pass.RowStart, pass.RowStep);
    const size_t rowBytes = RowBytes(width, bitsPerPixel);
    if (rowBytes > 0) size = CheckedAdd(size, CheckedMul(rowBytes + 1, height));
  }
  return size;
}

// Rows are inflated a block of about this many bytes at a time: zlib keeps its fast path for
// narrow images, and only the block and the row above it are held.
constexpr size_t kRowBlock = 128 * 1024;

// Image data of this size or more are inflated on a thread of their own, where the process may
// use a second processor; below it, starting the thread would cost more than it gains.
constexpr uint64_t kReadAheadBytes = 1 << 20;

bool ReadsAhead(uint64_t imageDataSize) { return imageDataSize >= kReadAheadBytes && DeflateThreads(0, 2) > 1; }

// One pass of the image: its size in pixels and the bytes of one file row.
struct TPassRows {
  const TPass& Pass;
  uint32_t Width, Height;
  size_t RowBytes;
};

TPassRows PassRows(const TPass& pass, const TChunkIHDR& header, int bitsPerPixel) {
  const uint32_t width = PassSize(header.Width, pass.ColumnStart, pass.ColumnStep);
  return {pass, width, PassSize(header.Height, pass.RowStart, pass.RowStep), RowBytes(width, bitsPerPixel)};
}

// Inflates the rows of every pass, un-filters them and converts them into the planes as they
// come, within one block of rows and the row above it. Rows inflated before an error stay in
// the image.
void DecodeRows(TReadAheadInflater& data, TChunkIHDR& header, const TGammaTable& gamma) {
  const TRowDecoder decode = FindDecoder(header.ColorType, header.BitDepth);
  const int bitsPerPixel = PngBitsPerPixel(header.ColorType, header.BitDepth);
  const size_t step = FilterStep(bitsPerPixel);
  const size_t widest = RowBytes(header.Width, bitsPerPixel) + 1;
  std::vector<uint8_t> block(std::max(kRowBlock / widest, size_t{1}) * widest), above(widest);
  for (const TPass& pass : Passes(header.InterlaceMethod == 1)) {
    const TPassRows rows = PassRows(pass, header, bitsPerPixel);
    if (rows.RowBytes == 0) continue;
    const size_t stride = rows.RowBytes + 1;
    const uint32_t blockRows = static_cast<uint32_t>(std::min<size_t>(block.size() / stride, rows.Height));
    std::fill(above.begin(), above.end(), 0);
    const uint8_t* previous = above.data();
    for (uint32_t r = 0; r < rows.Height;) {
      const size_t wanted = std::min(blockRows, rows.Height - r) * stride;
      const size_t got = data.Read(block.data(), wanted);
      for (uint8_t* row = block.data(); row + stride <= block.data() + got; row += stride, ++r) {
        Unfilter(row[0], row + 1, previous, rows.RowBytes, step);
        decode(row + 1, rows.Width, {pass.ColumnStart, pass.ColumnStep},
               PlaneRow(header, pass.RowStart + r * pass.RowStep), gamma);
        previous = row + 1;
      }
      if (got < wanted) data.RaiseShortfall();
      // the last row of the block is the one above the next block's first
      std::memcpy(above.data(), previous, rows.RowBytes);
      previous = above.data();
    }
  }
}

// Rows of one pass that are filtered and deflated together: about a segment's worth of bytes.
struct TRowSegment {
  size_t PassIndex;
  uint32_t FirstRow, Rows;
};

// Segments of about this many filtered bytes: larger ones lose less where a segment starts
// without the data before it, smaller ones share the work more evenly and hold less memory.
constexpr size_t kSegmentBytes = 1 << 20;

std::vector<TRowSegment> SplitIntoSegments(const TChunkIHDR& header, int bitsPerPixel, bool interlaced) {
  std::vector<TRowSegment> segments;
  const std::span<const TPass> passes = Passes(interlaced);
  for (size_t p = 0; p < passes.size(); ++p) {
    const TPassRows rows = PassRows(passes[p], header, bitsPerPixel);
    if (rows.RowBytes == 0) continue;
    const uint32_t perSegment = static_cast<uint32_t>(std::max<size_t>(kSegmentBytes / (rows.RowBytes + 1), 1));
    for (uint32_t r = 0; r < rows.Height; r += perSegment)
      segments.push_back({p, r, std::min(perSegment, rows.Height - r)});
  }
  return segments;
}

// Converts and filters the rows of one segment into bytes, each row behind its filter byte; the
// row above the first is converted again as the filters' "above".
class TSegmentFilter {
 public:
  TSegmentFilter(const TChunkIHDR& header, const TImageDataLayout& layout)
      : header_(header),
        layout_(layout),
        depth_(header.BitDepth == 2 ? 4 : header.BitDepth),
        encode_(FindEncoder(header.ColorType, depth_)),
        bitsPerPixel_(PngBitsPerPixel(header.ColorType, depth_)),
        segments_(SplitIntoSegments(header, bitsPerPixel_, layout.Interlaced)) {}

  size_t Count() const { return segments_.size(); }

  void Fill(size_t index, std::vector<uint8_t>& bytes) const {
    const TRowSegment& segment = segments_[index];
    const TPassRows rows = PassRows(Passes(layout_.Interlaced)[segment.PassIndex], header_, bitsPerPixel_);
    const size_t step = FilterStep(bitsPerPixel_);
    std::vector<uint8_t> row(rows.RowBytes), above(rows.RowBytes, 0), scratch;
    if (segment.FirstRow > 0) Convert(rows, segment.FirstRow - 1, above.data());
    bytes.resize(size_t{segment.Rows} * (rows.RowBytes + 1));
    uint8_t* out = bytes.data();
    for (uint32_t r = segment.FirstRow; r < segment.FirstRow + segment.Rows; ++r, out += rows.RowBytes + 1) {
      Convert(rows, r, row.data());
      out[0] = static_cast<uint8_t>(
          FilterRow(layout_.Filters, row.data(), above.data(), out + 1, rows.RowBytes, step, scratch));
      std::swap(row, above);
    }
  }

 private:
  void Convert(const TPassRows& rows, uint32_t r, uint8_t* target) const {
    const TPass& pass = rows.Pass;
    encode_(PlaneRow(header_, pass.RowStart + r * pass.RowStep), rows.Width, {pass.ColumnStart, pass.ColumnStep},
            target, *layout_.InverseGamma);
  }

  const TChunkIHDR& header_;
  const TImageDataLayout& layout_;
  const uint8_t depth_;
  const TRowEncoder encode_;
  const int bitsPerPixel_;
  const std::vector<TRowSegment> segments_;
};

// Writes the zlib stream as IDAT chunks of limit bytes, the last one shorter.
class TIdatWriter {
 public:
  TIdatWriter(TStream& stream, size_t limit) : stream_(stream), limit_(limit) { buffer_.reserve(limit); }

  void Add(const uint8_t* data, size_t size) {
    while (size > 0) {
      const size_t part = std::min(size, limit_ - buffer_.size());
      buffer_.insert(buffer_.end(), data, data + part);
      data += part;
      size -= part;
      if (buffer_.size() == limit_) Flush();
    }
  }

  void Flush() {
    if (buffer_.empty()) return;
    WritePngChunk(stream_, MakeChunkName("IDAT"), buffer_.data(), static_cast<uint32_t>(buffer_.size()));
    buffer_.clear();
  }

 private:
  TStream& stream_;
  const size_t limit_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

struct TImageDataRows::TState {
  TState(TStream& stream, uint32_t firstLength, const TChunkIHDR& header, const TGammaTable& gamma)
      : Decode(FindDecoder(header.ColorType, header.BitDepth)),
        Width(header.Width),
        Height(header.Height),
        RowBytes(::kolbrix::formats::RowBytes(header.Width, PngBitsPerPixel(header.ColorType, header.BitDepth))),
        Step(FilterStep(PngBitsPerPixel(header.ColorType, header.BitDepth))),
        Size(ImageDataSize(header, PngBitsPerPixel(header.ColorType, header.BitDepth), false)),
        Inflater(stream, firstLength),
        Data(Inflater, Size, ReadsAhead(Size)),
        Row(RowBytes + 1),
        Above(RowBytes + 1, 0),
        Gamma(gamma) {}

  const TRowDecoder Decode;
  const uint32_t Width, Height;
  const size_t RowBytes, Step;
  const uint64_t Size;
  TImageDataInflater Inflater;
  TReadAheadInflater Data;
  std::vector<uint8_t> Row, Above;
  const TGammaTable Gamma;
  uint32_t Next = 0;
};

TImageDataRows::TImageDataRows(TStream& stream, uint32_t firstLength, const TChunkIHDR& header,
                               const TGammaTable& gamma)
    : state_(std::make_unique<TState>(stream, firstLength, header, gamma)) {}

TImageDataRows::~TImageDataRows() = default;

void TImageDataRows::Next(uint8_t* color, uint8_t* alpha) {
  TState& s = *state_;
  if (s.Data.Read(s.Row.data(), s.Row.size()) < s.Row.size()) s.Data.RaiseShortfall();
  Unfilter(s.Row[0], s.Row.data() + 1, s.Above.data() + 1, s.RowBytes, s.Step);
  s.Decode(s.Row.data() + 1, s.Width, {0, 1}, {color, alpha, nullptr}, s.Gamma);
  std::swap(s.Row, s.Above);
  if (++s.Next == s.Height) s.Data.Finish(s.Size);
}

void ReadImageData(TStream& stream, uint32_t firstLength, TChunkIHDR& header, const TGammaTable& gamma) {
  const uint64_t size =
      ImageDataSize(header, PngBitsPerPixel(header.ColorType, header.BitDepth), header.InterlaceMethod == 1);
  TImageDataInflater inflater(stream, firstLength);
  TReadAheadInflater data(inflater, size, ReadsAhead(size));
  DecodeRows(data, header, gamma);
  data.Finish(size);
}

void WriteImageData(TStream& stream, const TChunkIHDR& header, const TImageDataLayout& layout) {
  const TSegmentFilter filter(header, layout);
  TIdatWriter writer(stream, layout.IdatDataLimit);
  DeflateInSegments(
      filter.Count(), [&](size_t index, std::vector<uint8_t>& bytes) { filter.Fill(index, bytes); },
      layout.DeflateLevel, DeflateThreads(layout.Threads, filter.Count()),
      [&](const uint8_t* data, size_t size) { writer.Add(data, size); });
  writer.Flush();
}

}  // namespace kolbrix::formats
