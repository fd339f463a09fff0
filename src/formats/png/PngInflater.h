#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace kolbrix::formats {

class TStream;

// The compressed image data of a run of IDAT chunks, inflated as they are read: the chunks' data
// come in blocks of at most 65535 bytes, each chunk's CRC is checked once its data are used up,
// and only zlib's window and one input block are held, whatever the size of the image.
class TImageDataInflater {
 public:
  // The stream stands at the data of the first IDAT chunk, of firstLength bytes.
  TImageDataInflater(TStream& stream, uint32_t firstLength);
  ~TImageDataInflater();
  TImageDataInflater(const TImageDataInflater&) = delete;
  TImageDataInflater& operator=(const TImageDataInflater&) = delete;

  // Inflates up to count bytes into out and returns how many it gave: fewer only when the data
  // cannot give more, and then RaiseShortfall tells why.
  size_t Read(uint8_t* out, size_t count);
  // Raises the error of data that stopped before the rows did: the zlib stream's own error, its
  // end, or the end of the IDAT chunks (missing image parts, or the end of the file).
  [[noreturn]] void RaiseShortfall() const;
  // After the last row: what the data still inflate to is counted, not kept, and up to about the
  // image's own size (imageSize) more is passed over while far more is refused as a decompression
  // bomb; damage there costs no pixel. The rest of the chunks is read, their CRCs checked, and
  // the stream is left at the first chunk after them.
  void Finish(uint64_t imageSize);

 private:
  // Gives zlib the next block of the chunks' data; false when the run of IDAT chunks is over.
  bool Refill();
  // Reads the stored CRC of the chunk just used up and the head of the next; the run goes on
  // when that is an IDAT chunk.
  void NextChunk();
  void StartChunk(uint32_t length);
  void TakeHeaderByte();

  TStream& stream_;
  z_stream z_{};
  std::vector<uint8_t> block_;
  int64_t position_;  // in the stream
  const int64_t end_;
  uint32_t chunkLeft_ = 0;
  uint32_t crc_ = 0;
  bool runOver_ = false;
  bool endOfFile_ = false;
  bool streamEnded_ = false;
  int error_ = Z_OK;
  uint8_t header_[2] = {};
  int headerTaken_ = 0;
  // what reading the chunks raised while rows were inflated
  std::exception_ptr failure_;
};

}  // namespace kolbrix::formats
