#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kolbrix::formats {

class TStream;

// How a chunk sits in a PNG file: its data length, its four-letter name, the data and a CRC over
// name and data.
using TChunkName = std::array<char, 4>;

constexpr TChunkName MakeChunkName(std::string_view text) { return {text[0], text[1], text[2], text[3]}; }

// Writes one chunk: length, name, data and the CRC over name and data.
void WritePngChunk(TStream& stream, const TChunkName& name, const uint8_t* data, uint32_t length);

// Reads count bytes; a file that ends before is refused (EPngUnexpectedEnd).
void ReadPngBytes(TStream& stream, void* buffer, size_t count);
// Reads the stored CRC that ends a chunk and refuses one that differs from crc (EPngInvalidCRC).
void ReadAndCheckPngCrc(TStream& stream, uint32_t crc);

// The CRC of a chunk's name alone, the start of the CRC over its data.
uint32_t ChunkNameCrc(const TChunkName& name);
// Continues a CRC over length more bytes.
uint32_t UpdateChunkCrc(uint32_t crc, const uint8_t* data, size_t length);
inline uint32_t ChunkCrc(const TChunkName& name, const uint8_t* data, size_t length) {
  return UpdateChunkCrc(ChunkNameCrc(name), data, length);
}

// Appends a 32-bit number with its high byte first, as chunk data store them.
void PutBE32(std::vector<uint8_t>& out, uint32_t value);

}  // namespace kolbrix::formats
