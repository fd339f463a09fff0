#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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

// The rows of an image that is not interlaced, of samples of a byte or more, decoded one at a time from the top for a
// reader that takes them in turn: only the inflater's blocks and two rows are held, never the planes.
class TImageDataRows {
 public:
  // The stream stands at the data of the first IDAT chunk, of firstLength bytes; the header's
  // fields (not its planes) describe the image, whose colour samples go through gamma.
  TImageDataRows(TStream& stream, uint32_t firstLength, const TChunkIHDR& header, const TGammaTable& gamma);
  ~TImageDataRows();
  TImageDataRows(const TImageDataRows&) = delete;
  TImageDataRows& operator=(const TImageDataRows&) = delete;

  // Decodes the next row into color, laid out as a row of the colour plane, and alpha, one byte
  // a pixel, where the image has an alpha plane. Raises what reading the image whole raises for
  // that row. After the last row, the rest of the image data is read as ReadImageData reads it.
  void Next(uint8_t* color, uint8_t* alpha);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// Blends a sample over the one beneath it as drawing a picture with alpha does.
inline uint8_t BlendSample(uint8_t source, uint8_t target, uint8_t alpha) {
  return static_cast<uint8_t>((source * alpha + target * (255 - alpha) + 255) >> 8);
}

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
