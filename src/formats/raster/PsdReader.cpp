/*
 * Decodes the merged image of a Photoshop file into a bitmap, and reports its size and depth
 * without unpacking it. Both entry points walk the stream strictly forward: header, colour data,
 * image resources, layers, compression word, then pixel data, so each section must be read or
 * skipped in that order. CheckSupported has to run straight after ReadHeader, because the later
 * size arithmetic relies on the limits it sets. The pixel data is unpacked into one buffer of
 * consecutive channel planes, and StoreRow then gathers one sample from each plane to build the
 * pixels of a scan line.
 */
#include "formats/raster/PsdReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/codecs/ColorConversions.h"
#include "formats/codecs/Decompressors.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

// The values are the mode numbers as stored in the header, so they must not be renumbered;
// CheckSupported refuses a number not listed here.
enum TColorMode { cmBitmap = 0, cmGrey = 1, cmIndexed = 2, cmRgb = 3, cmCmyk = 4, cmDuotone = 8, cmLab = 9 };
// PackBits turns two bytes into at most 128.
constexpr uint64_t kMaxPackBitsRatio = 64;
// The largest width and height a version 1 file may declare.
constexpr uint32_t kMaxSide = 30000;

struct TPsdHeader {
  uint16_t Version = 0;
  uint16_t Channels = 0;
  uint32_t Height = 0;
  uint32_t Width = 0;
  uint16_t Depth = 0;
  uint16_t Mode = 0;

  // These modes show the first plane alone; further channels are ignored.
  bool SingleChannel() const { return Mode == cmBitmap || Mode == cmGrey || Mode == cmIndexed || Mode == cmDuotone; }
  int ChannelsUsed() const { return SingleChannel() ? 1 : Mode == cmCmyk ? 4 : 3; }
  int SampleBytes() const { return Depth / 8; }
  // One-bit rows are padded to whole bytes, so a width of 10 takes 2 bytes, while at 16 bits it
  // takes 20. SampleBytes is 0 at depth 1 and cannot be used there.
  size_t RowBytes() const { return Depth == 1 ? (Width + 7) / 8 : size_t{Width} * SampleBytes(); }
};

// Reads the fields in file order, high byte first, and verifies only the signature. The other
// values are unchecked until CheckSupported has seen them.
TPsdHeader ReadHeader(TStream& stream) {
  char signature[4];
  stream.ReadBuffer(signature, 4);
  if (std::memcmp(signature, "8BPS", 4) != 0) throw Exception("Not a valid psd file.");
  TPsdHeader h;
  h.Version = stream.ReadUInt16BE();
  uint8_t reserved[6];
  stream.ReadBuffer(reserved, 6);
  h.Channels = stream.ReadUInt16BE();
  h.Height = stream.ReadUInt32BE();
  h.Width = stream.ReadUInt32BE();
  h.Depth = stream.ReadUInt16BE();
  h.Mode = stream.ReadUInt16BE();
  return h;
}

void CheckSupported(const TPsdHeader& h) {
  if (h.Version != 1) throw Exception("PSD: only version 1 files are supported");
  switch (h.Mode) {
    case cmBitmap:
    case cmGrey:
    case cmIndexed:
    case cmRgb:
    case cmCmyk:
    case cmDuotone:
    case cmLab: break;
    default: throw Exception("PSD: unsupported color mode");
  }
  // The general rule comes first, and the two modes with a single fixed depth then replace it:
  // one-bit greyscale is refused, and so is an 8-bit bitmap.
  bool depthOk = h.Depth == 8 || h.Depth == 16;
  if (h.Mode == cmBitmap) depthOk = h.Depth == 1;
  if (h.Mode == cmIndexed) depthOk = h.Depth == 8;
  if (!depthOk) throw Exception("PSD: unsupported sample depth");
  // More channels than the mode needs are accepted, fewer are not, since StoreRow would index a
  // plane that does not exist.
  if (h.Width == 0 || h.Height == 0 || h.Width > kMaxSide || h.Height > kMaxSide || h.Channels < h.ChannelsUsed())
    throw Exception("Not a valid psd file.");
}

// Tests the length before moving, so a section that claims more than the stream holds raises a
// read error instead of seeking past the end.
void Skip(TStream& stream, uint32_t length) {
  if (length > stream.Remaining()) throw EReadError();
  stream.Seek(length, soCurrent);
}

TPixelFormat FormatFor(const TPsdHeader& h) {
  if (h.Mode == cmBitmap) return pf1bit;
  return h.SingleChannel() ? pf8bit : pf24bit;
}

// A set bit is black in bitmap mode, hence white as entry 0. An indexed table is stored by colour,
// not by entry: entry 5 takes its red from byte 5, green from 261 and blue from 517. Grey and
// duotone get a plain grey ramp.
TPalette PaletteFor(const TPsdHeader& h, const std::array<uint8_t, 768>& table) {
  if (h.Mode == cmBitmap) return {{255, 255, 255, 0}, {0, 0, 0, 0}};
  if (h.Mode == cmIndexed) {
    TPalette palette(256);
    for (int i = 0; i < 256; ++i) palette[i] = {table[i], table[256 + i], table[512 + i], 0};
    return palette;
  }
  return GreyPalette(256);
}

// The bytes of the planes of the channels used, unpacked.
uint64_t PlanesSize(const TPsdHeader& h) { return CheckedMul(h.RowBytes(), uint64_t{h.Height} * h.ChannelsUsed()); }

// The packed length of every row of the channels used, checked against the data that follows and
// the most that PackBits data can unpack to.
std::vector<uint32_t> ReadRowCounts(TStream& stream, const TPsdHeader& h, uint16_t compression) {
  // Both callers deal with raw data (0) themselves, so anything but PackBits (1) ends here.
  if (compression != 1) throw Exception("PSD: unsupported compression");
  const uint64_t rows = uint64_t{h.Height} * h.ChannelsUsed();
  // The table has a 2-byte count for the rows of every channel in the file, used or not. An RGB
  // file with 4 channels and 100 rows has 800 bytes of counts, of which 600 are read and 200
  // skipped.
  const uint64_t tableBytes = CheckedMul(2, uint64_t{h.Height} * h.Channels);
  if (tableBytes > static_cast<uint64_t>(stream.Remaining())) throw EReadError();
  std::vector<uint32_t> counts(rows);
  uint64_t packedSize = 0;
  for (uint32_t& count : counts) packedSize += count = stream.ReadUInt16BE();
  // The cast cannot lose bits: 30000 rows of 65535 channels make 3,932,100,000 bytes, which still
  // fits 32 bits.
  Skip(stream, static_cast<uint32_t>(tableBytes - 2 * rows));
  if (packedSize > static_cast<uint64_t>(stream.Remaining())) throw EReadError();
  // Stops a tiny file from demanding a huge buffer, with one byte of slack per row. A 1000 x 1000
  // RGB image at 8 bits needs 3,000,000 bytes, so its packed rows must total at least 46,829.
  if (PlanesSize(h) > CheckedMul(packedSize, kMaxPackBitsRatio) + rows)
    throw Exception("PSD: image larger than its data");
  return counts;
}

// The image resources and the layers, which the picture does not need.
void SkipResourcesAndLayers(TStream& stream) {
  Skip(stream, stream.ReadUInt32BE());  // image resources
  Skip(stream, stream.ReadUInt32BE());  // layers and masks
}

// The planes of the channels used, one after the other, each height rows of RowBytes bytes;
// rows the data does not fill stay black.
std::vector<uint8_t> ReadPlanes(TStream& stream, const TPsdHeader& h, uint16_t compression) {
  const size_t rowBytes = h.RowBytes();
  const uint64_t rows = uint64_t{h.Height} * h.ChannelsUsed();
  const uint64_t size = PlanesSize(h);
  if (compression == 0) {
    if (size > static_cast<uint64_t>(stream.Remaining())) throw EReadError();
    std::vector<uint8_t> planes(size);
    stream.ReadBuffer(planes.data(), static_cast<int64_t>(size));
    return planes;
  }
  const std::vector<uint32_t> counts = ReadRowCounts(stream, h, compression);
  uint64_t packedSize = 0;
  for (const uint32_t count : counts) packedSize += count;
  std::vector<uint8_t> packed(packedSize), planes(size);
  stream.ReadBuffer(packed.data(), static_cast<int64_t>(packedSize));
  TPackbitsRLE decoder;
  const uint8_t* source = packed.data();
  for (uint64_t row = 0; row < rows; ++row) {
    // The next row starts where the count table puts it, however many bytes the decoder used, so
    // one damaged row does not shift those after it.
    const uint8_t* next = source + counts[row];
    decoder.ExpandBlock(source, &planes[row * rowBytes], counts[row], rowBytes);
    source = next;
  }
  return planes;
}

// Sample x of a row, as 8 bits (the high byte of a 16-bit sample).
struct TSampleReader {
  // Borrowed from the caller's buffer, which must outlive the reader.
  const uint8_t* Planes;
  size_t PlaneSize;
  size_t RowBytes;
  int SampleBytes;
  uint8_t operator()(int channel, uint32_t y, uint32_t x) const {
    // Samples are stored high byte first, so the byte at the sample's start is already the 8-bit
    // value at either depth.
    return Planes[channel * PlaneSize + y * RowBytes + x * SampleBytes];
  }
  // The full sample, 0 ... 255 or 0 ... 65535.
  int Full(int channel, uint32_t y, uint32_t x) const {
    const uint8_t* p = &Planes[channel * PlaneSize + y * RowBytes + x * SampleBytes];
    return SampleBytes == 2 ? (p[0] << 8) | p[1] : p[0];
  }
};

void StoreRgb(uint8_t* pixel, const TRgb& rgb) {
  pixel[0] = rgb.Blue;
  pixel[1] = rgb.Green;
  pixel[2] = rgb.Red;
}

void StoreRow(const TPsdHeader& h, const TSampleReader& sample, uint32_t y, uint8_t* out) {
  if (h.Mode == cmBitmap) {
    // Packed bits go over unchanged; the palette gives them their colours.
    std::memcpy(out, sample.Planes + y * sample.RowBytes, sample.RowBytes);
    return;
  }
  for (uint32_t x = 0; x < h.Width; ++x) {
    switch (h.Mode) {
      case cmRgb: StoreRgb(out + 3 * x, {sample(0, y, x), sample(1, y, x), sample(2, y, x)}); break;
      // Photoshop stores ink as its complement.
      case cmCmyk:
        // A stored 255 means no ink and 0 means full ink. At 16 bits the full samples go into the
        // conversion, unlike the other modes, which take the high byte beforehand.
        if (h.Depth == 16)
          StoreRgb(out + 3 * x, CmykToRgb16(65535 - sample.Full(0, y, x), 65535 - sample.Full(1, y, x),
                                            65535 - sample.Full(2, y, x), 65535 - sample.Full(3, y, x)));
        else
          StoreRgb(out + 3 * x, CmykToRgb8(255 - sample(0, y, x), 255 - sample(1, y, x), 255 - sample(2, y, x),
                                           255 - sample(3, y, x)));
        break;
      case cmLab:
        // The two colour axes are stored with an offset of 128: 128 becomes 0, 0 becomes -128 and
        // 255 becomes 127. Lightness is passed on as stored.
        StoreRgb(out + 3 * x, LabToRgb8(sample(0, y, x), static_cast<int8_t>(sample(1, y, x) - 128),
                                        static_cast<int8_t>(sample(2, y, x) - 128)));
        break;
      // Grey and duotone samples, or palette indices in an indexed file.
      default: out[x] = sample(0, y, x);
    }
  }
}

}  // namespace

const TGraphicClass& TPSDGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TPSDGraphic>("TPSDGraphic", TBitmap::ClassInfo());
  return info;
}

void TPSDGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  const TPsdHeader header = ReadHeader(stream);
  CheckSupported(header);

  const uint32_t colorDataLength = stream.ReadUInt32BE();
  if (colorDataLength > stream.Remaining()) throw EReadError();
  // Only indexed files use this section as a palette. Of 772 bytes, 768 are read and 4 skipped; a
  // shorter table leaves the remaining values at the zero set below, which also clears the table
  // of an earlier read.
  const uint32_t tableBytes = header.Mode == cmIndexed ? std::min<uint32_t>(colorDataLength, 768) : 0;
  colorTable_.fill(0);
  stream.ReadBuffer(colorTable_.data(), tableBytes);
  Skip(stream, colorDataLength - tableBytes);
  SkipResourcesAndLayers(stream);
  const uint16_t compression = stream.ReadUInt16BE();
  // Unpacking comes before the format and size are set, so data refused here never gets as far as
  // SetSize.
  const std::vector<uint8_t> planes = ReadPlanes(stream, header, compression);

  const TPixelFormat format = FormatFor(header);
  SetPixelFormat(format);
  if (format != pf24bit) SetPalette(PaletteFor(header, colorTable_));
  SetSize(static_cast<int>(header.Width), static_cast<int>(header.Height));
  const TSampleReader sample{planes.data(), header.RowBytes() * header.Height, header.RowBytes(), header.SampleBytes()};
  for (uint32_t y = 0; y < header.Height; ++y) StoreRow(header, sample, y, ScanLine(static_cast<int>(y)));
  Changed();
}

TImageFacts ReadPsdFacts(TStream& stream) {
  const TPsdHeader header = ReadHeader(stream);
  CheckSupported(header);
  Skip(stream, stream.ReadUInt32BE());  // colour data
  SkipResourcesAndLayers(stream);
  const uint16_t compression = stream.ReadUInt16BE();
  if (compression == 0) {
    if (PlanesSize(header) > static_cast<uint64_t>(stream.Remaining())) throw EReadError();
  } else {
    // Called for its checks alone; the counts are dropped.
    ReadRowCounts(stream, header, compression);
  }
  // Depth covers every channel in the file: 8-bit RGB with one extra channel reports 32, although
  // the decoded bitmap has 24.
  return {.Width = static_cast<int>(header.Width),
          .Height = static_cast<int>(header.Height),
          .BitsPerPixel = header.Depth * header.Channels};
}

}  // namespace kolbrix::formats
