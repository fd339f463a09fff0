#include "formats/png/PngDeflater.h"

#include <libdeflate.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "formats/png/PngErrors.h"

namespace kolbrix::formats {

namespace {

constexpr int kMostThreads = 32;

// The compression level that gives files no larger than zlib's at a zlib level (0 to 9),
// measured on photographs, renderings, screen shots and diagrams; -1 for a level zlib does not
// know. Levels 6 and 7 go further where the data ask for it.
int LibdeflateLevel(int zlibLevel) {
  static constexpr int kLevels[] = {0, 1, 2, 3, 4, 5, 7, 7, 10, 10};
  return zlibLevel >= 0 && zlibLevel <= 9 ? kLevels[zlibLevel] : -1;
}

// Beside zlib's level 6 with the strategy PNG writers give filtered rows, libdeflate's 7 writes
// photographs 2 to 10 % smaller (its 6, though faster, is larger on smooth ones); but it writes
// screens, whose rows deflate to a few per cent, 5 % larger (its 8 is 7 % smaller there, and
// quick on such data), and noisy photographs, which hardly deflate, 1 % larger (its near-optimal
// 10 is smaller). A segment that deflates that well or that badly at 7 is deflated again at the
// level that suits it, and the smaller is kept: the choice depends on the segment's bytes alone.
int SecondLevel(int level, size_t inputSize, size_t deflatedSize) {
  if (level != 7) return 0;
  if (deflatedSize * 8 < inputSize) return 8;
  if (deflatedSize * 8 > inputSize * 3) return 10;
  return 0;
}

// The two bytes that start a zlib stream, with the level field saying the zlib level asked for
// as zlib writes it (readers take it as a hint only).
void PutZlibHeader(int zlibLevel, const TStreamSink& sink) {
  const unsigned method = 0x78;  // deflate with a 32 KB window
  const unsigned field = zlibLevel < 2 ? 0 : zlibLevel < 6 ? 1 : zlibLevel == 6 ? 2 : 3;
  const unsigned flags = field << 6;
  const uint8_t header[2] = {static_cast<uint8_t>(method),
                             static_cast<uint8_t>(flags + (31 - (method * 256 + flags) % 31) % 31)};
  sink(header, 2);
}

// Memory that deflated segments are written to, handed back once written so that the next
// segments reuse it: a write holds no more of it than its segments under way.
struct TBuffer {
  std::unique_ptr<uint8_t[]> Bytes;
  size_t Capacity = 0;
};

class TBufferPool {
 public:
  TBuffer Take(size_t capacity) {
    {
      const std::lock_guard lock(mutex_);
      for (auto it = spare_.begin(); it != spare_.end(); ++it)
        if (it->Capacity >= capacity) {
          TBuffer buffer = std::move(*it);
          spare_.erase(it);
          return buffer;
        }
    }
    // only the pages the compressed data reach are ever touched
    TBuffer buffer{std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[capacity]), capacity};
    if (!buffer.Bytes) throw EPNGOutMemory();
    return buffer;
  }

  void Give(TBuffer buffer) {
    const std::lock_guard lock(mutex_);
    if (buffer.Bytes) spare_.push_back(std::move(buffer));
  }

 private:
  std::mutex mutex_;
  std::vector<TBuffer> spare_;
};

// One deflated segment.
struct TSegment {
  TBuffer Buffer;
  size_t Size = 0;
  uint32_t Adler = 1;
  size_t InputSize = 0;
  std::exception_ptr Error;
};

// An empty stored block ends a segment on a byte boundary, as zlib's sync flush does: its three
// header bits, zero padding to the byte, and the lengths 0 and 0xFFFF.
constexpr size_t kSyncMarkerBytes = 5;

// Makes a segment deflated as a whole stream go on into the next one: the final-block bit of its
// last block is cleared and an empty stored block follows the end of that block. zlib finds both
// places as it walks the blocks (inflate with Z_BLOCK stops after each one and tells whether it
// was the last), which also proves the data.
void MakeContinuable(TSegment& segment, std::vector<uint8_t>& scratch) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw EPNGZLIBError(Z_MEM_ERROR);
  const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, inflateEnd);
  uint8_t* const bytes = segment.Buffer.Bytes.get();
  z.next_in = bytes;
  z.avail_in = static_cast<uInt>(segment.Size);
  uint64_t lastHeaderBit = 0;
  for (;;) {
    z.next_out = scratch.data();
    z.avail_out = static_cast<uInt>(scratch.size());
    if (const int code = inflate(&z, Z_BLOCK); code != Z_OK) throw EPNGZLIBError(code);
    if (!(z.data_type & 128)) continue;  // the output was full within a block
    if (z.data_type & 64) break;         // the end of the last block
    lastHeaderBit = (segment.Size - z.avail_in) * 8 - (z.data_type & 7);
  }
  bytes[lastHeaderBit / 8] &= static_cast<uint8_t>(~(1u << (lastHeaderBit % 8)));
  const unsigned unusedBits = static_cast<unsigned>(z.data_type & 7);
  size_t size = segment.Size - z.avail_in;
  bytes[size - 1] &= static_cast<uint8_t>((1u << (8 - unusedBits)) - 1);
  // the stored block's three header bits fit in what the last byte leaves, or take one more
  if (unusedBits < 3) bytes[size++] = 0;
  for (const uint8_t byte : {0x00, 0x00, 0xFF, 0xFF}) bytes[size++] = byte;
  segment.Size = size;
}

using TCompressor = std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>;

TCompressor MakeCompressor(int level) {
  TCompressor compressor(libdeflate_alloc_compressor(level), libdeflate_free_compressor);
  if (!compressor) throw EPNGZLIBError(Z_MEM_ERROR);
  return compressor;
}

// What one thread needs to deflate segments: the compressors, the segment's input and room for
// the walk over its blocks.
class TSegmentDeflater {
 public:
  TSegmentDeflater(int level, TBufferPool& pool)
      : level_(level), compressor_(MakeCompressor(level)), pool_(pool), scratch_(64 * 1024) {}

  TSegment Deflate(size_t index, bool last, const TSegmentFiller& filler) {
    filler(index, input_);
    TSegment segment = Compress(*compressor_);
    if (const int second = SecondLevel(level_, input_.size(), segment.Size)) {
      if (!second_) second_ = MakeCompressor(second);
      TSegment other = Compress(*second_);
      if (other.Size < segment.Size) std::swap(segment, other);
      pool_.Give(std::move(other.Buffer));
    }
    segment.Adler = libdeflate_adler32(1, input_.data(), input_.size());
    segment.InputSize = input_.size();
    if (!last) MakeContinuable(segment, scratch_);
    return segment;
  }

 private:
  TSegment Compress(libdeflate_compressor& compressor) {
    TSegment segment;
    const size_t bound = libdeflate_deflate_compress_bound(&compressor, input_.size()) + kSyncMarkerBytes;
    segment.Buffer = pool_.Take(bound);
    segment.Size = libdeflate_deflate_compress(&compressor, input_.data(), input_.size(), segment.Buffer.Bytes.get(),
                                               bound - kSyncMarkerBytes);
    if (segment.Size == 0) throw EPNGZLIBError(Z_BUF_ERROR);
    return segment;
  }

  const int level_;
  TCompressor compressor_;
  TCompressor second_{nullptr, libdeflate_free_compressor};
  TBufferPool& pool_;
  std::vector<uint8_t> input_;
  std::vector<uint8_t> scratch_;
};

// Segments deflated by worker threads, taken by the writer in order. A worker starts a segment
// only while fewer than window segments are deflated or under way beyond the one the writer
// waits for, which bounds the memory.
class TSegmentQueue {
 public:
  TSegmentQueue(size_t count, size_t window) : count_(count), window_(window) {}

  // The next segment for a worker to deflate; false when there is none or the write stopped.
  bool Take(size_t& index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || next_ >= count_ || next_ < written_ + window_; });
    if (stopped_ || next_ >= count_) return false;
    index = next_++;
    return true;
  }

  void Deliver(size_t index, TSegment segment) {
    const std::lock_guard lock(mutex_);
    done_.emplace(index, std::move(segment));
    changed_.notify_all();
  }

  // Waits for segment index, the one after the last taken by the writer.
  TSegment Collect(size_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_.count(index) > 0; });
    TSegment segment = std::move(done_.at(index));
    done_.erase(index);
    written_ = index + 1;
    changed_.notify_all();
    return segment;
  }

  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<size_t, TSegment> done_;
  const size_t count_;
  const size_t window_;
  size_t next_ = 0;
  size_t written_ = 0;
  bool stopped_ = false;
};

void Work(TSegmentQueue& queue, TBufferPool& pool, size_t count, int level, const TSegmentFiller& filler) {
  std::unique_ptr<TSegmentDeflater> deflater;
  for (size_t index; queue.Take(index);) {
    TSegment segment;
    try {
      if (!deflater) deflater = std::make_unique<TSegmentDeflater>(level, pool);
      segment = deflater->Deflate(index, index + 1 == count, filler);
    } catch (...) {
      segment.Error = std::current_exception();
    }
    queue.Deliver(index, std::move(segment));
  }
}

// Hands one segment to the sink, adds its check value to the stream's and gives its memory back.
void Emit(TSegment segment, TBufferPool& pool, uLong& adler, const TStreamSink& sink) {
  if (segment.Error) std::rethrow_exception(segment.Error);
  sink(segment.Buffer.Bytes.get(), segment.Size);
  adler = adler32_combine(adler, segment.Adler, static_cast<z_off_t>(segment.InputSize));
  pool.Give(std::move(segment.Buffer));
}

void PutAdler(uLong adler, const TStreamSink& sink) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                            static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)};
  sink(bytes, 4);
}

void DeflateOnWorkers(size_t count, const TSegmentFiller& filler, int level, int threads, TBufferPool& pool,
                      uLong& adler, const TStreamSink& sink) {
  TSegmentQueue queue(count, static_cast<size_t>(threads) + static_cast<size_t>(threads) / 2 + 1);
  std::vector<std::jthread> workers;
  // the workers stop before anything they use goes, also when the sink fails
  struct TStopper {
    TSegmentQueue& Queue;
    std::vector<std::jthread>& Workers;
    ~TStopper() {
      Queue.Stop();
      Workers.clear();
    }
  } stopper{queue, workers};
  for (int t = 0; t < threads; ++t) workers.emplace_back([&] { Work(queue, pool, count, level, filler); });
  for (size_t index = 0; index < count; ++index) Emit(queue.Collect(index), pool, adler, sink);
}

}  // namespace

int DeflateThreads(int asked, size_t segments) {
  int threads = asked;
  if (threads <= 0) {
    cpu_set_t set;
    threads = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                          : static_cast<int>(std::thread::hardware_concurrency());
  }
  return static_cast<int>(
      std::clamp<size_t>(std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), segments), 1, kMostThreads));
}

void DeflateInSegments(size_t count, const TSegmentFiller& filler, int zlibLevel, int threads,
                       const TStreamSink& sink) {
  if (zlibLevel == Z_DEFAULT_COMPRESSION) zlibLevel = 6;
  const int level = LibdeflateLevel(zlibLevel);
  if (level < 0) throw EPNGZLIBError(Z_STREAM_ERROR);
  PutZlibHeader(zlibLevel, sink);
  uLong adler = adler32(0, nullptr, 0);
  TBufferPool pool;
  if (threads <= 1) {
    TSegmentDeflater deflater(level, pool);
    for (size_t index = 0; index < count; ++index)
      Emit(deflater.Deflate(index, index + 1 == count, filler), pool, adler, sink);
  } else {
    DeflateOnWorkers(count, filler, level, threads, pool, adler, sink);
  }
  PutAdler(adler, sink);
}

}  // namespace kolbrix::formats
