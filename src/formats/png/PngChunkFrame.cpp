/*
 * Frames PNG chunks in a stream, with a CRC that starts over the name and continues over the data,
 * so a caller may read the data in several pieces and check the stored CRC after the last one.
 */
#include "formats/png/PngChunkFrame.h"

#include <libdeflate.h>

#include "formats/core/ByteOrder.h"
#include "formats/core/Streams.h"
#include "formats/png/PngErrors.h"

namespace kolbrix::formats {

void PutBE32(std::vector<uint8_t>& out, uint32_t value) {
  // The shift runs 24, 16, 8, 0, so 0x01020304 is appended as 1, 2, 3, 4.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t ChunkNameCrc(const TChunkName& name) { return libdeflate_crc32(0, name.data(), 4); }

uint32_t UpdateChunkCrc(uint32_t crc, const uint8_t* data, size_t length) {
  // a null buffer is answered with the initial value, so empty data must not reach it
  if (length == 0) return crc;
  return libdeflate_crc32(crc, data, length);
}

void ReadPngBytes(TStream& stream, void* buffer, size_t count) {
  if (static_cast<size_t>(stream.Read(buffer, static_cast<int64_t>(count))) != count) throw EPngUnexpectedEnd();
}

// The stream must stand right behind the chunk's data; the four CRC bytes are consumed even when
// they differ.
void ReadAndCheckPngCrc(TStream& stream, uint32_t crc) {
  uint8_t stored[4];
  ReadPngBytes(stream, stored, 4);
  if (Be32(stored) != crc) throw EPngInvalidCRC();
}

void WritePngChunk(TStream& stream, const TChunkName& name, const uint8_t* data, uint32_t length) {
  stream.WriteUInt32BE(length);
  stream.WriteBuffer(name.data(), 4);
  stream.WriteBuffer(data, length);
  stream.WriteUInt32BE(ChunkCrc(name, data, length));
}

}  // namespace kolbrix::formats
