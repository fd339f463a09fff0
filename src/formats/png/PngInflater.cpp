#include "formats/png/PngInflater.h"

#include <algorithm>

#include "formats/core/ByteOrder.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Streams.h"
#include "formats/png/PngChunkFrame.h"
#include "formats/png/PngErrors.h"

namespace kolbrix::formats {

namespace {

constexpr size_t kInputBlock = 65535;
constexpr TChunkName kIdat = MakeChunkName("IDAT");

}  // namespace

TImageDataInflater::TImageDataInflater(TStream& stream, uint32_t firstLength)
    : stream_(stream), block_(kInputBlock), position_(stream.Position()), end_(position_ + stream.Remaining()) {
  // Raw deflate: the two bytes of the zlib header are checked here, and the Adler-32 after the
  // data is not computed. zlib could only compare it once every row is decoded, when damage no
  // longer costs a pixel, and the CRC of every chunk already proves every byte of the data.
  if (const int code = inflateInit2(&z_, -15); code != Z_OK) throw EPNGZLIBError(code);
  try {
    StartChunk(firstLength);
  } catch (...) {
    inflateEnd(&z_);
    throw;
  }
}

TImageDataInflater::~TImageDataInflater() { inflateEnd(&z_); }

// A length beyond the file is refused before anything of the chunk is read. The position is
// counted here rather than asked of the stream, which would cost a file stream its buffer for
// each chunk.
void TImageDataInflater::StartChunk(uint32_t length) {
  if (length > end_ - position_) throw EPngUnexpectedEnd();
  chunkLeft_ = length;
  crc_ = ChunkNameCrc(kIdat);
}

void TImageDataInflater::NextChunk() {
  ReadAndCheckPngCrc(stream_, crc_);
  uint8_t head[8];
  const int64_t read = stream_.Read(head, 8);
  position_ += 4 + read;
  if (read < 8 || !std::equal(kIdat.begin(), kIdat.end(), head + 4)) {
    stream_.Seek(-read, soCurrent);
    position_ -= read;
    endOfFile_ = read < 8;
    runOver_ = true;
    return;
  }
  StartChunk(Be32(head));
}

bool TImageDataInflater::Refill() {
  while (!runOver_ && chunkLeft_ == 0) NextChunk();
  if (runOver_) return false;
  const size_t count = std::min<size_t>(chunkLeft_, block_.size());
  ReadPngBytes(stream_, block_.data(), count);
  crc_ = UpdateChunkCrc(crc_, block_.data(), count);
  chunkLeft_ -= static_cast<uint32_t>(count);
  position_ += static_cast<int64_t>(count);
  z_.next_in = block_.data();
  z_.avail_in = static_cast<uInt>(count);
  return true;
}

// The header says deflate with a window of at most 32 KB and no preset dictionary, as zlib
// requires of a stream it inflates; its errors are zlib's.
void TImageDataInflater::TakeHeaderByte() {
  header_[headerTaken_++] = *z_.next_in++;
  --z_.avail_in;
  if (headerTaken_ < 2) return;
  const unsigned method = header_[0], flags = header_[1];
  if ((method * 256 + flags) % 31 != 0 || (method & 15) != Z_DEFLATED || (method >> 4) > 7)
    error_ = Z_DATA_ERROR;
  else if (flags & 0x20)
    error_ = Z_NEED_DICT;
}

size_t TImageDataInflater::Read(uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count && !streamEnded_ && error_ == Z_OK && !failure_) {
    bool haveInput = z_.avail_in > 0;
    try {
      haveInput = haveInput || Refill();
    } catch (...) {
      // the bytes given so far are still rows of the image
      failure_ = std::current_exception();
      break;
    }
    if (headerTaken_ < 2) {
      if (!haveInput) break;
      TakeHeaderByte();
      continue;
    }
    // zlib may hold output of the input it was given: it is asked even when no input is left
    z_.next_out = out + done;
    z_.avail_out = static_cast<uInt>(count - done);
    const int code = inflate(&z_, Z_NO_FLUSH);
    done = count - z_.avail_out;
    if (code == Z_STREAM_END)
      streamEnded_ = true;
    else if (code == Z_BUF_ERROR && !haveInput)
      break;
    else if (code != Z_OK)
      error_ = code;
  }
  return done;
}

void TImageDataInflater::RaiseShortfall() const {
  if (failure_) std::rethrow_exception(failure_);
  if (error_ != Z_OK) throw EPNGZLIBError(error_);
  if (streamEnded_) throw EPNGZLIBError(Z_STREAM_END);
  if (endOfFile_) throw EPngUnexpectedEnd();
  throw EPNGMissingMultipleIDAT();
}

void TImageDataInflater::Finish(uint64_t imageSize) {
  const uint64_t allowed = CheckedAdd(imageSize, kInputBlock);
  std::vector<uint8_t> scratch(kInputBlock);
  for (uint64_t extra = 0; !streamEnded_ && error_ == Z_OK;) {
    const size_t produced = Read(scratch.data(), scratch.size());
    extra += produced;
    if (extra > allowed) throw EPNGDecompressionBomb();
    if (produced < scratch.size()) break;
  }
  if (failure_) std::rethrow_exception(failure_);
  // the rest of the chunks, with their CRCs, whatever the stream holds
  while (Refill()) z_.avail_in = 0;
}

}  // namespace kolbrix::formats
