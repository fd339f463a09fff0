#pragma once

#include <cstddef>
#include <cstdint>

namespace kolbrix::formats {

class TPNGObject;
class TStream;

// The image data of a PNG file: the rows of every pass, filtered and compressed into IDAT
// chunks, converted to and from the planes of the header chunk.

// Decodes the image data into the planes of image's header. The stream stands at the data of
// the first IDAT chunk, of firstLength bytes; the data may go on in the IDAT chunks that follow,
// and the stream is left after the CRC of the last one read.
void ReadImageData(TStream& stream, uint32_t firstLength, TPNGObject& image);
// Writes the planes of image's header as IDAT chunks, with the image's filters, compression
// level, interlacing and chunk size.
void WriteImageData(TStream& stream, const TPNGObject& image);

// Bits of one pixel in the file rows of a colour type and depth.
int PngBitsPerPixel(uint8_t colorType, uint8_t bitDepth);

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
