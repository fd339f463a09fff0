#include "formats/png/PngImageData.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "formats/core/ByteOrder.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/HugePages.h"
#include "formats/core/Streams.h"
#include "formats/png/PngChunkFrame.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngErrors.h"
#include "formats/png/PngFilters.h"

namespace kolbrix::formats {

namespace {

// What may follow the last row in the compressed data beyond the image's own size.
constexpr uint64_t kInputBlock = 65535;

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

// A buffer whose bytes are not set beforehand: the pages the data do not reach cost nothing.
std::unique_ptr<uint8_t[]> UnsetBuffer(uint64_t size) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(std::max<uint64_t>(size, 1))]);
  if (!buffer) throw EPNGOutMemory();
  AdviseHugePages(buffer.get(), static_cast<size_t>(size));
  return buffer;
}

// The compressed image data: the data of the IDAT chunk that starts it and of the IDAT chunks
// right after it, every chunk's CRC checked.
struct TCompressedImage {
  std::unique_ptr<uint8_t[]> Bytes;
  size_t Size = 0;
  // No chunk follows them: data that stop short are an unexpected end of the file rather than
  // missing image parts.
  bool EndOfFile = false;
};

// Reads the run of IDAT chunks; the stream is left at the first chunk after it. The data cannot
// be more than the rest of the file, which the buffer is made for (its pages cost only as far as
// the data reach); a length beyond the file is refused before it is read.
TCompressedImage GatherImageData(TStream& stream, uint32_t firstLength) {
  TCompressedImage image;
  image.Bytes = UnsetBuffer(static_cast<uint64_t>(stream.Remaining()));
  constexpr TChunkName kIdat = MakeChunkName("IDAT");
  for (uint32_t length = firstLength;;) {
    if (length > static_cast<uint64_t>(stream.Remaining())) throw EPngUnexpectedEnd();
    uint8_t* data = image.Bytes.get() + image.Size;
    ReadPngBytes(stream, data, length);
    ReadAndCheckPngCrc(stream, ChunkCrc(kIdat, data, length));
    image.Size += length;
    uint8_t head[8];
    const int64_t read = stream.Read(head, 8);
    if (read < 8 || !std::equal(kIdat.begin(), kIdat.end(), head + 4)) {
      stream.Seek(-read, soCurrent);
      image.EndOfFile = read < 8;
      return image;
    }
    length = Be32(head);
  }
}

// Inflates the data as one zlib stream reading them would, for data that do not inflate to
// exactly size bytes: raises the error of the stream, or of data that stop before the last row.
// What the data inflate to after the last row is counted, not kept: up to about the image's own
// size more is passed over, far more is refused as a decompression bomb. Damage after the last
// row costs no pixel. done counts the bytes of rows filled, also when an error is raised.
void InflateStreamWise(const TCompressedImage& compressed, uint8_t* out, uint64_t size, uint64_t& done) {
  constexpr uint64_t kMaxStep = uint64_t{1} << 30;  // zlib counts in 32 bits
  z_stream z{};
  if (const int code = inflateInit(&z); code != Z_OK) throw EPNGZLIBError(code);
  const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, inflateEnd);
  const uint8_t* input = compressed.Bytes.get();
  uint64_t inputLeft = compressed.Size;
  // Gives zlib the next part of the input; false when there is none.
  const auto feed = [&] {
    if (inputLeft == 0) return false;
    const uint64_t step = std::min(inputLeft, kMaxStep);
    z.next_in = const_cast<Bytef*>(input);
    z.avail_in = static_cast<uInt>(step);
    input += step;
    inputLeft -= step;
    return true;
  };
  bool ended = false;
  for (done = 0; done < size;) {
    if (ended) throw EPNGZLIBError(Z_STREAM_END);
    if (z.avail_in == 0 && !feed()) {
      if (compressed.EndOfFile) throw EPngUnexpectedEnd();
      throw EPNGMissingMultipleIDAT();
    }
    z.next_out = out + done;
    z.avail_out = static_cast<uInt>(std::min(size - done, kMaxStep));
    const uInt room = z.avail_out;
    const int code = inflate(&z, Z_NO_FLUSH);
    done += room - z.avail_out;
    if (code == Z_STREAM_END)
      ended = true;
    else if (code != Z_OK)
      throw EPNGZLIBError(code);
  }
  const uint64_t allowed = CheckedAdd(size, kInputBlock);
  std::vector<uint8_t> scratch(kInputBlock);
  for (uint64_t extra = 0; !ended && (z.avail_in > 0 || feed());) {
    z.next_out = scratch.data();
    z.avail_out = static_cast<uInt>(scratch.size());
    ended = inflate(&z, Z_NO_FLUSH) != Z_OK;
    extra += scratch.size() - z.avail_out;
    if (extra > allowed) throw EPNGDecompressionBomb();
  }
}

// Fills the rows' buffer with the inflated data in one call; only data that are not exactly the
// image go through the stream reader, which tells what is wrong with them. done counts the bytes
// of rows filled, also when an error is raised.
void InflateImageData(const TCompressedImage& compressed, uint8_t* rows, uint64_t size, uint64_t& done) {
  done = 0;
  const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (!decompressor) throw EPNGZLIBError(Z_MEM_ERROR);
  if (libdeflate_zlib_decompress(decompressor.get(), compressed.Bytes.get(), compressed.Size, rows, size, nullptr) ==
      LIBDEFLATE_SUCCESS)
    done = size;
  else
    InflateStreamWise(compressed, rows, size, done);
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

// Un-filters the rows in place and converts them into the planes, as far as the first size bytes
// hold whole rows.
void DecodeRows(uint8_t* rows, uint64_t size, TChunkIHDR& header, const TGammaTable& gamma) {
  const uint8_t* const end = rows + size;
  const TRowDecoder decode = FindDecoder(header.ColorType, header.BitDepth);
  const int bitsPerPixel = PngBitsPerPixel(header.ColorType, header.BitDepth);
  const size_t step = FilterStep(bitsPerPixel);
  const std::vector<uint8_t> zeros(RowBytes(header.Width, bitsPerPixel), 0);
  for (const TPass& pass : Passes(header.InterlaceMethod == 1)) {
    const uint32_t width = PassSize(header.Width, pass.ColumnStart, pass.ColumnStep);
    const uint32_t height = PassSize(header.Height, pass.RowStart, pass.RowStep);
    const size_t rowBytes = RowBytes(width, bitsPerPixel);
    if (rowBytes == 0) continue;
    const uint8_t* above = zeros.data();
    for (uint32_t r = 0; r < height; ++r, rows += rowBytes + 1) {
      if (static_cast<uint64_t>(end - rows) < rowBytes + 1) return;
      Unfilter(rows[0], rows + 1, above, rowBytes, step);
      decode(rows + 1, width, {pass.ColumnStart, pass.ColumnStep}, PlaneRow(header, pass.RowStart + r * pass.RowStep),
             gamma);
      above = rows + 1;
    }
  }
}

// Filters the rows of every pass into rows, each behind its filter byte.
void EncodeRows(uint8_t* rows, const TChunkIHDR& header, const TGammaTable& inverse, TFilters filters,
                bool interlaced) {
  const uint8_t depth = header.BitDepth == 2 ? 4 : header.BitDepth;
  const TRowEncoder encode = FindEncoder(header.ColorType, depth);
  const int bitsPerPixel = PngBitsPerPixel(header.ColorType, depth);
  const size_t step = FilterStep(bitsPerPixel);
  const size_t maxRowBytes = RowBytes(header.Width, bitsPerPixel);
  std::vector<uint8_t> row(maxRowBytes), above(maxRowBytes), scratch;
  for (const TPass& pass : Passes(interlaced)) {
    const uint32_t width = PassSize(header.Width, pass.ColumnStart, pass.ColumnStep);
    const uint32_t height = PassSize(header.Height, pass.RowStart, pass.RowStep);
    const size_t rowBytes = RowBytes(width, bitsPerPixel);
    if (rowBytes == 0) continue;
    std::fill(above.begin(), above.end(), 0);
    for (uint32_t r = 0; r < height; ++r, rows += rowBytes + 1) {
      encode(PlaneRow(header, pass.RowStart + r * pass.RowStep), width, {pass.ColumnStart, pass.ColumnStep}, row.data(),
             inverse);
      rows[0] = static_cast<uint8_t>(FilterRow(filters, row.data(), above.data(), rows + 1, rowBytes, step, scratch));
      std::swap(row, above);
    }
  }
}

// The compression level that gives files no larger than zlib's at a zlib level (0 to 9),
// measured on photographs, renderings, screen shots and diagrams; -1 for a level zlib does not
// know.
int LibdeflateLevel(int zlibLevel) {
  static constexpr int kLevels[] = {0, 1, 2, 3, 4, 5, 7, 7, 10, 10};
  return zlibLevel >= 0 && zlibLevel <= 9 ? kLevels[zlibLevel] : -1;
}

// Makes the level field of a zlib header say the zlib level asked for, as zlib writes it
// (readers take it as a hint only), and sets the check bits that go with it.
void StateZlibLevel(uint8_t* header, int zlibLevel) {
  const int field = zlibLevel < 2 ? 0 : zlibLevel < 6 ? 1 : zlibLevel == 6 ? 2 : 3;
  const unsigned flags = static_cast<unsigned>(field << 6) | (header[1] & 0x20u);
  header[1] = static_cast<uint8_t>(flags + (31 - (header[0] * 256u + flags) % 31) % 31);
}

// Compresses the filtered rows in one call and writes the result as IDAT chunks of limit bytes,
// the last one shorter.
void DeflateImageData(TStream& stream, const uint8_t* rows, uint64_t size, int zlibLevel, size_t limit) {
  if (zlibLevel == Z_DEFAULT_COMPRESSION) zlibLevel = 6;
  const int level = LibdeflateLevel(zlibLevel);
  if (level < 0) throw EPNGZLIBError(Z_STREAM_ERROR);
  const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
      libdeflate_alloc_compressor(level), libdeflate_free_compressor);
  if (!compressor) throw EPNGZLIBError(Z_MEM_ERROR);
  const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
  const std::unique_ptr<uint8_t[]> compressed = UnsetBuffer(bound);
  const size_t length = libdeflate_zlib_compress(compressor.get(), rows, size, compressed.get(), bound);
  if (length == 0) throw EPNGZLIBError(Z_BUF_ERROR);
  StateZlibLevel(compressed.get(), zlibLevel);
  size_t at = 0;
  do {
    const size_t part = std::min(limit, length - at);
    WritePngChunk(stream, MakeChunkName("IDAT"), compressed.get() + at, static_cast<uint32_t>(part));
    at += part;
  } while (at < length);
}

}  // namespace

void ReadImageData(TStream& stream, uint32_t firstLength, TChunkIHDR& header, const TGammaTable& gamma) {
  const uint64_t size =
      ImageDataSize(header, PngBitsPerPixel(header.ColorType, header.BitDepth), header.InterlaceMethod == 1);
  const std::unique_ptr<uint8_t[]> rows = UnsetBuffer(size);
  uint64_t done = 0;
  try {
    InflateImageData(GatherImageData(stream, firstLength), rows.get(), size, done);
  } catch (...) {
    // the rows read before the error stay in the image
    DecodeRows(rows.get(), done, header, gamma);
    throw;
  }
  DecodeRows(rows.get(), done, header, gamma);
}

void WriteImageData(TStream& stream, const TChunkIHDR& header, const TImageDataLayout& layout) {
  const uint8_t depth = header.BitDepth == 2 ? 4 : header.BitDepth;
  const uint64_t size = ImageDataSize(header, PngBitsPerPixel(header.ColorType, depth), layout.Interlaced);
  const std::unique_ptr<uint8_t[]> rows = UnsetBuffer(size);
  EncodeRows(rows.get(), header, *layout.InverseGamma, layout.Filters, layout.Interlaced);
  DeflateImageData(stream, rows.get(), size, layout.DeflateLevel, layout.IdatDataLimit);
}

}  // namespace kolbrix::formats
