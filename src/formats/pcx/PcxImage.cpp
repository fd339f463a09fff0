/*
 * Holds a bitmap and turns it into PCX data, or fills it from PCX data or the clipboard.
 * WriteStream builds the header, whose plane count picks the one-plane or the three-plane writer,
 * and both pass their lines through EncodePCXLine. Reading checks the header here, then leaves the
 * unpacking to TPCXGraphic and copies the result. For the PCX clipboard format the same stream
 * code runs in memory.
 */
#include "formats/pcx/PcxImage.h"

#include <algorithm>
#include <cstring>

#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "formats/pcx/PcxReader.h"

namespace kolbrix::formats {

namespace {

constexpr int kMaxRun = 63;
constexpr uint8_t kCountFlag = 192;
// The check uses >=, so 4095 is the widest picture read back.
constexpr int kMaxReadableWidth = 4096;

constexpr uint64_t kEveryByte = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;

// memcpy lets p have any alignment, which a cast to uint64_t* would not.
uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Subtracting 1 from a zero byte borrows and sets its top bit, and ~v keeps only bytes whose top
// bit was clear. A borrow may also mark the byte above a zero one, but the yes or no stays right.
bool AnyZeroByte(uint64_t v) { return ((v - kEveryByte) & ~v & kHighBits) != 0; }

// True when none of the eight bytes at p equals the byte after it or reaches 192 (both top bits set).
bool StandAlone(const uint8_t* p) {
  // Reads nine bytes from p, so the caller must have nine left. The XOR gives a zero byte where
  // two neighbours are equal. Shifting left by 1 brings each byte's bit 6 under its bit 7; what
  // crosses into the next byte lands in bit 0, which the mask drops.
  const uint64_t bytes = Load8(p);
  return !AnyZeroByte(bytes ^ Load8(p + 1)) && (bytes & (bytes << 1) & kHighBits) == 0;
}

// Needs count of at least 1. With value 5, a count of 130 becomes 255 5, 255 5, 196 5, and a count
// of 64 becomes 255 5 and a bare 5.
uint8_t* PutRun(uint8_t value, size_t count, uint8_t* out) {
  for (; count > kMaxRun; count -= kMaxRun) {
    *out++ = kCountFlag + kMaxRun;
    *out++ = value;
  }
  // A single byte of 192 or more would be read as a count, so it gets a count of 1: 200 is written
  // as 193 200.
  if (count > 1 || value >= kCountFlag) *out++ = static_cast<uint8_t>(kCountFlag + count);
  *out++ = value;
  return out;
}

// Width and height must be at least 1, or the maxima below would wrap to 65535; WriteStream
// refuses empty bitmaps first.
TPCXHeader HeaderFor(const TBitmap& bitmap) {
  if (bitmap.Width() > 0xFFFF || bitmap.Height() > 0xFFFF) throw Exception("PCX: picture too large to write");
  TPCXHeader header;
  header.XMax = static_cast<uint16_t>(bitmap.Width() - 1);
  header.YMax = static_cast<uint16_t>(bitmap.Height() - 1);
  switch (bitmap.PixelFormat()) {
    case pf1bit:
      header.BitsPerPixel = 1;
      header.Planes = 1;
      // Rounded up to whole bytes: 10 pixels take 2.
      header.BytesPerLine = static_cast<uint16_t>((bitmap.Width() + 7) / 8);
      break;
    case pf8bit:
      header.Planes = 1;
      header.BytesPerLine = static_cast<uint16_t>(bitmap.Width());
      break;
    // Other pixel formats keep the header's defaults of 8 bits in 3 planes, which WriteThreePlanes
    // produces by converting to 24 bits.
    default: header.BytesPerLine = static_cast<uint16_t>(bitmap.Width());
  }
  return header;
}

void WriteSinglePlane(TStream& stream, const TBitmap& bitmap, const TPCXHeader& header) {
  // In the worst case each byte is a lone one of 192 or more and takes two.
  std::vector<uint8_t> out(2 * size_t{header.BytesPerLine});
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* end = EncodePCXLine(bitmap.ScanLine(y), header.BytesPerLine, out.data());
    stream.WriteBuffer(out.data(), end - out.data());
  }
  std::vector<uint8_t> block(kPCXPaletteBlockSize);
  block[0] = kPCXPaletteMarker;
  const TPalette palette = bitmap.GetPalette();
  // A palette of fewer than 256 colours leaves the remaining entries black.
  for (size_t i = 0; i < std::min<size_t>(palette.size(), 256); ++i) {
    block[1 + 3 * i] = palette[i].peRed;
    block[2 + 3 * i] = palette[i].peGreen;
    block[3 + 3 * i] = palette[i].peBlue;
  }
  stream.WriteBuffer(block.data(), kPCXPaletteBlockSize);
}

// Each row as a red, a green and a blue line.
void WriteThreePlanes(TStream& stream, const TBitmap& source) {
  // The conversion to 24 bits is done on this copy, so the source keeps its format.
  TBitmap converted;
  converted.Assign(source);
  if (converted.PixelFormat() != pf24bit) converted.SetPixelFormat(pf24bit);
  // Read through a const view, so that the shared pixels are not copied.
  const TBitmap& bitmap = converted;
  const size_t width = static_cast<size_t>(bitmap.Width());
  std::vector<uint8_t> planes(3 * width), out(6 * width);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* pixel = bitmap.ScanLine(y);
    for (size_t x = 0; x < width; ++x, pixel += 3) {
      // The bitmap stores blue, green, red; the file wants the red line first.
      planes[x] = pixel[2];
      planes[width + x] = pixel[1];
      planes[2 * width + x] = pixel[0];
    }
    uint8_t* end = out.data();
    // Each colour line is encoded by itself, so no run crosses from one plane into the next.
    for (int plane = 0; plane < 3; ++plane) end = EncodePCXLine(&planes[plane * width], width, end);
    stream.WriteBuffer(out.data(), end - out.data());
  }
}

// Stricter than the reader's own check: it refuses the identification byte 205, widths from 4096
// and four-plane pictures of 4 bits, all of which TPCXGraphic can accept.
void CheckReadableHeader(const TPCXHeader& header) {
  if (header.Manufacturer != 10) throw Exception("Illegal identification byte in PCX file header");
  if (header.XMax < header.XMin) throw Exception("Illegal width entry in PCX file header");
  if (header.YMax < header.YMin) throw Exception("Illegal height entry in PCX file header");
  if (header.Width() >= kMaxReadableWidth) throw Exception("Width of PCX image is too large to handle");
  const int bits = header.BitsPerPixel * header.Planes;
  if (bits != 1 && bits != 8 && bits != 24) throw Exception("Unsupported PCX format");
}

uint16_t PCXClipboardFormat() { return RegisterClipboardFormatName(kPCXClipboardFormatName); }

}  // namespace

// The fast loop asks for x + 9 <= length because StandAlone also looks at the byte after the
// eight. As that byte must differ from the eighth, no run is split where the fast loop stops. The
// rest goes byte by byte through PutRun.
uint8_t* EncodePCXLine(const uint8_t* line, size_t length, uint8_t* out) {
  for (size_t x = 0; x < length;) {
    // Eight bytes at a time while each differs from its right neighbour and stays below 192: they
    // are written as they are.
    for (; x + 9 <= length && StandAlone(line + x); x += 8, out += 8) std::memcpy(out, line + x, 8);
    if (x == length) break;
    size_t run = 1;
    while (x + run < length && line[x + run] == line[x]) ++run;
    out = PutRun(line[x], run, out);
    x += run;
  }
  return out;
}

const TGraphicClass& TPCXImage::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TPCXImage>("TPCXImage", TGraphic::ClassInfo());
  return info;
}

void TPCXImage::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (source.InheritsFrom(TBitmap::ClassInfo())) {
    bitmap_.Assign(source);
  } else {
    DrawOntoWhite(source, bitmap_);
  }
  Changed();
}

void TPCXImage::Assign(const TPicture& source) {
  if (source.Graphic())
    DrawOntoWhite(*source.Graphic(), bitmap_);
  else
    bitmap_.Assign(TBitmap());
  Changed();
}

bool TPCXImage::AssignTo(TGraphic& dest) const {
  if (!dest.InheritsFrom(TBitmap::ClassInfo())) throw Exception("Can only AssignTo a TBitmap");
  dest.Assign(bitmap_);
  return true;
}

void TPCXImage::AssignTo(TPicture& dest) const { dest.SetGraphic(&bitmap_); }

void TPCXImage::Draw(TCanvas& canvas, const TRect& rect) const { canvas.StretchDraw(rect, bitmap_); }

void TPCXImage::ReadStream(TStream& stream, const TReadContext& context) {
  const int64_t start = stream.Position();
  CheckReadableHeader(TPCXHeader::Read(stream));
  // The reader parses the header again, so it must start at the same place.
  stream.SetPosition(start);
  // Loading into a separate graphic keeps the old bitmap_ when the load throws.
  TPCXGraphic reader;
  reader.LoadFromStream(stream, context);
  bitmap_.Assign(reader);
  Changed();
}

void TPCXImage::WriteStream(TStream& stream, const TWriteContext&) const {
  // Must come before HeaderFor, which subtracts 1 from both sizes.
  if (bitmap_.Width() == 0 || bitmap_.Height() == 0) throw Exception(kEmptyBitmap);
  const TPCXHeader header = HeaderFor(bitmap_);
  header.Write(stream);
  if (header.Planes == 1)
    WriteSinglePlane(stream, bitmap_, header);
  else
    WriteThreePlanes(stream, bitmap_);
}

void TPCXImage::WriteFile(const std::string& fileName, const TWriteContext& context) const {
  if (bitmap_.Width() == 0 || bitmap_.Height() == 0) throw Exception(kEmptyBitmap);
  TGraphic::WriteFile(fileName, context);
}

void TPCXImage::ReadClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette& palette,
                                    const TReadContext& context) {
  // Whatever Exception the loading raises, the caller sees the one clipboard message.
  try {
    if (format == PCXClipboardFormat()) {
      TMemoryStream stream(data);
      LoadFromStream(stream, context);
    } else if (format == CF_BITMAP || format == CF_DIB) {
      bitmap_.LoadFromClipboardFormat(format, data, palette, context);
      Changed();
    } else {
      throw Exception("Loading from clipboard failed");
    }
  } catch (const Exception&) {
    throw Exception("Loading from clipboard failed");
  }
}

void TPCXImage::SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const {
  try {
    TMemoryStream stream;
    SaveToStream(stream);
    // The outputs are set only once saving has succeeded; a failure leaves format, data and
    // palette as they came.
    data = stream.TakeBytes();
  } catch (const Exception&) {
    throw Exception("Saving to clipboard failed");
  }
  format = PCXClipboardFormat();
  palette = bitmap_.GetPalette();
}

}  // namespace kolbrix::formats
