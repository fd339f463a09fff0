#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/png/PngChunkOwner.h"
#include "formats/png/PngFilters.h"

namespace kolbrix::formats {

class TChunkIHDR;
class TStream;

// The image data of a PNG file: the rows of every pass, filtered and compressed into IDAT
// chunks, converted to and from the planes of the header chunk.

// How the image data are written.
struct TImageDataLayout {
  const TGammaTable* InverseGamma = nullptr;
  TFilters Filters{TFilter::Sub};
  bool Interlaced = false;
  int DeflateLevel = 7;
  size_t IdatDataLimit = 65535;  // the most data bytes of one IDAT chunk
  int Threads = 0;               // the most threads compressing, 0 for every processor
};

// Decodes the image data into the header's planes, samples through gamma. The stream stands at
// the data of the first IDAT chunk, of firstLength bytes; the data may go on in the IDAT chunks
// that follow, and the stream is left after the CRC of the last one read.
void ReadImageData(TStream& stream, uint32_t firstLength, TChunkIHDR& header, const TGammaTable& gamma);
// Writes the header's planes as IDAT chunks.
void WriteImageData(TStream& stream, const TChunkIHDR& header, const TImageDataLayout& layout);

// Pixel index of a row packed at bits (1, 2, 4 or 8) per pixel, first pixel in the high bits.
inline unsigned PackedSample(const uint8_t* row, size_t index, int bits) {
  const size_t bit = index * static_cast<size_t>(bits);
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

inline void StorePackedSample(uint8_t* row, size_t index, int bits, unsigned value) {
  const size_t bit = index * static_cast<size_t>(bits);
  const int shift = static_cast<int>(8 - bits - bit % 8);
  const unsigned mask = ((1u << bits) - 1) << shift;
  row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

}  // namespace kolbrix::formats
