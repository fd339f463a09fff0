/*
 * Writes a bitmap as an uncompressed 24-bit BMP, or as the bare DIB without a file header; both
 * read functions raise EInvalidGraphic whatever they are given. WriteBmp puts the 14-byte file
 * header before the block WriteDib builds.
 */
#include "formats/BmpCodec.h"

#include "formats/Bitmap.h"
#include "formats/Exceptions.h"
#include "formats/Streams.h"

namespace kolbrix::formats {

// Minimal 24-bit writer until the full codec lands.
void ReadBmp(TStream&, TBitmap&) { throw EInvalidGraphic("Image bitmap incorrecte"); }

std::vector<uint8_t> WriteDib(const TBitmap& source) {
  TBitmap bitmap;
  // Works on a copy, since the change of pixel format would alter the caller's bitmap.
  bitmap.Assign(source);
  bitmap.SetPixelFormat(pf24bit);
  TMemoryStream out;
  out.WriteUInt32LE(40);
  out.WriteUInt32LE(static_cast<uint32_t>(bitmap.Width()));
  out.WriteUInt32LE(static_cast<uint32_t>(bitmap.Height()));
  out.WriteUInt16LE(1);
  out.WriteUInt16LE(24);
  for (int i = 0; i < 6; ++i) out.WriteUInt32LE(0);
  // A positive height in the header means the bottom row comes first.
  for (int y = bitmap.Height() - 1; y >= 0; --y) out.WriteBuffer(bitmap.ScanLine(y), bitmap.BytesPerScanLine());
  return out.TakeBytes();
}

void WriteBmp(const TBitmap& bitmap, TStream& stream) {
  const std::vector<uint8_t> dib = WriteDib(bitmap);
  stream.WriteUInt16LE(0x4D42);
  stream.WriteUInt32LE(static_cast<uint32_t>(14 + dib.size()));
  stream.WriteUInt32LE(0);
  // The pixels start after both headers: 14 + 40 = 54.
  stream.WriteUInt32LE(54);
  stream.WriteBuffer(dib.data(), static_cast<int64_t>(dib.size()));
}

void ReadDib(const uint8_t*, size_t, TBitmap&) { throw EInvalidGraphic("Image bitmap incorrecte"); }

}  // namespace kolbrix::formats
