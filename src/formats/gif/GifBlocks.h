#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/core/ByteOrder.h"

namespace kolbrix::formats {

class TStream;

inline constexpr uint8_t kGifExtensionIntroducer = '!';
inline constexpr uint8_t kGifImageSeparator = ',';
inline constexpr uint8_t kGifTrailer = ';';

// Whether the first three bytes, upper-cased, read "GIF"; the version is not looked at.
bool IsGifSignature(const uint8_t* signature);

struct TGIFColor {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  bool operator==(const TGIFColor&) const = default;
};

// Reads a colour table of count entries (at most 256), three bytes each: red, green, blue. False,
// with nothing read into colors, when the stream ends first.
bool ReadGifColorTable(TStream& stream, int count, std::vector<TGIFColor>& colors);

// The bytes of a chain of GIF data sub-blocks (size byte 1..255, that many bytes, ..., size 0).
struct TGifSubBlockData {
  std::vector<uint8_t> Bytes;
  // The stream ended inside a sub-block or before the terminating size 0.
  bool Truncated = false;
};

// Reads a chain of sub-blocks from the stream's position; a chain that runs past the end of the
// stream is cut where the stream ends.
TGifSubBlockData ReadSubBlocks(TStream& stream);

// Writes bytes as sub-blocks of at most 255 bytes; the terminating size 0 is the caller's.
void WriteSubBlocks(TStream& stream, const uint8_t* data, size_t size);

// The image row that each decoded row of data fills: top to bottom, or in the four passes of
// interlaced images (rows 0, 8, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...).
std::vector<int> GifRowOrder(int height, bool interlaced);

// Whether image data of packedSize bytes at this minimum code size can account for a frame of
// pixelCount pixels (the most its LZW codes can decode to). Frames that cannot are refused before
// their pixel buffer is made, unless the image stays within kGifPixelsAlwaysAllowed, so that
// truncated files of a usual size still open partly.
inline constexpr uint64_t kGifPixelsAlwaysAllowed = uint64_t{1} << 22;
bool GifDataCanFill(uint64_t pixelCount, size_t packedSize, int minimumCodeSize);

}  // namespace kolbrix::formats
