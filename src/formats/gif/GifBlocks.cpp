/*
 * Moves the small building blocks of a GIF between streams and memory: colour tables, chains of
 * sub-blocks and the order of interlaced rows. The readers tell of a stream that ends early
 * through their result, so the caller decides what a cut file is still worth.
 */
#include "formats/gif/GifBlocks.h"

#include <algorithm>
#include <cctype>

#include "formats/codecs/Decompressors.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

bool IsGifSignature(const uint8_t* signature) {
  return std::toupper(signature[0]) == 'G' && std::toupper(signature[1]) == 'I' && std::toupper(signature[2]) == 'F';
}

bool ReadGifColorTable(TStream& stream, int count, std::vector<TGIFColor>& colors) {
  uint8_t bytes[256 * 3];
  count = std::clamp(count, 0, 256);
  // The table goes through a local buffer first, so colors keeps its old entries when the stream
  // falls short.
  if (stream.Read(bytes, count * 3) != count * 3) return false;
  colors.clear();
  for (int i = 0; i < count; ++i) colors.push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
  return true;
}

TGifSubBlockData ReadSubBlocks(TStream& stream) {
  TGifSubBlockData data;
  for (;;) {
    uint8_t size = 0;
    if (stream.Read(&size, 1) != 1) {
      data.Truncated = true;
      return data;
    }
    if (size == 0) return data;
    const size_t start = data.Bytes.size();
    data.Bytes.resize(start + size);
    const int64_t got = std::max<int64_t>(stream.Read(data.Bytes.data() + start, size), 0);
    if (got < size) {
      // Shrinks the buffer to what arrived, so no zero bytes from the resize pass for data.
      data.Bytes.resize(start + static_cast<size_t>(got));
      data.Truncated = true;
      return data;
    }
  }
}

void WriteSubBlocks(TStream& stream, const uint8_t* data, size_t size) {
  while (size > 0) {
    // 600 bytes go out as chunks of 255, 255 and 90.
    const auto chunk = static_cast<uint8_t>(std::min<size_t>(size, 255));
    stream.WriteByte(chunk);
    stream.WriteBuffer(data, chunk);
    data += chunk;
    size -= chunk;
  }
}

std::vector<int> GifRowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(static_cast<size_t>(std::max(height, 0)));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  // Ten rows come out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

bool GifDataCanFill(uint64_t pixelCount, size_t packedSize, int minimumCodeSize) {
  return pixelCount <= TGIFLZW::MostOutput(packedSize, minimumCodeSize);
}

}  // namespace kolbrix::formats
