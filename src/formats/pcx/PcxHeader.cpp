/*
 * Moves the PCX header between its 128 stored bytes and the struct, field by field at fixed
 * offsets, so neither struct padding nor the machine's byte order matters. Read and Write must
 * keep the same offsets; Read checks no values and leaves that to its callers.
 */
#include "formats/pcx/PcxHeader.h"

#include <algorithm>

#include "formats/core/ByteOrder.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

TPCXHeader TPCXHeader::Read(TStream& stream) {
  std::array<uint8_t, kSize> b;
  stream.ReadBuffer(b.data(), kSize);
  TPCXHeader h;
  h.Manufacturer = b[0];
  h.Version = b[1];
  h.Encoding = b[2];
  h.BitsPerPixel = b[3];
  h.XMin = Le16(&b[4]);
  h.YMin = Le16(&b[6]);
  h.XMax = Le16(&b[8]);
  h.YMax = Le16(&b[10]);
  h.HorizontalResolution = Le16(&b[12]);
  h.VerticalResolution = Le16(&b[14]);
  std::copy(&b[16], &b[64], h.Palette16.begin());
  // The palette fills bytes 16 to 63; byte 64 is skipped.
  h.Planes = b[65];
  h.BytesPerLine = Le16(&b[66]);
  h.PaletteType = Le16(&b[68]);
  return h;
}

void TPCXHeader::Write(TStream& stream) const {
  // Zeroed first, so that byte 64 and bytes 70 to 127, which no field covers, are written as 0.
  std::array<uint8_t, kSize> b{};
  b[0] = Manufacturer;
  b[1] = Version;
  b[2] = Encoding;
  b[3] = BitsPerPixel;
  PutLe16(&b[4], XMin);
  PutLe16(&b[6], YMin);
  PutLe16(&b[8], XMax);
  PutLe16(&b[10], YMax);
  PutLe16(&b[12], HorizontalResolution);
  PutLe16(&b[14], VerticalResolution);
  std::copy(Palette16.begin(), Palette16.end(), &b[16]);
  b[65] = Planes;
  PutLe16(&b[66], BytesPerLine);
  PutLe16(&b[68], PaletteType);
  stream.WriteBuffer(b.data(), kSize);
}

}  // namespace kolbrix::formats
