#pragma once

#include <cstddef>
#include <cstdint>

namespace kolbrix::formats {

// The decoders of compressed pixel data (TIFF LZW, PackBits, PCX, Targa, SGI, CUT, RLA, GIF)
// share this shape: one call expands one block of packed bytes.
class TDecoder {
 public:
  virtual ~TDecoder() = default;
  // Expands at most packedSize bytes from source into at most unpackedSize bytes of target.
  // source is advanced past the bytes consumed. A decoder never reads beyond packedSize bytes and
  // never stores a byte beyond unpackedSize.
  virtual void ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) = 0;
};

}  // namespace kolbrix::formats
