/*
 * Inflates image data on a second thread while the caller consumes earlier output, passing a fixed
 * set of blocks round between them. The thread fills blocks from free_ and queues them in order on
 * full_; the reader copies out of current_ and hands it back once used up. mutex_ guards both
 * containers and the flags, while the inflater and left_ belong to the thread until it is joined.
 */
#include "formats/png/PngReadAhead.h"

#include <algorithm>
#include <cstring>

#include "formats/png/PngInflater.h"

namespace kolbrix::formats {

namespace {

// A few blocks of this size: the reader never waits on the thread for want of room, and the
// blocks stay in the processor's caches between the two threads.
constexpr size_t kBlockBytes = 256 * 1024;
constexpr int kBlocks = 4;

}  // namespace

TReadAheadInflater::TReadAheadInflater(TImageDataInflater& data, uint64_t size, bool threaded)
    : data_(data), left_(size) {
  if (!threaded) return;
  for (int i = 0; i < kBlocks; ++i) free_.push_back({std::vector<uint8_t>(kBlockBytes), 0});
  thread_ = std::thread([this] { Produce(); });
}

TReadAheadInflater::~TReadAheadInflater() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
  Join();
}

void TReadAheadInflater::Join() {
  if (thread_.joinable()) thread_.join();
}

void TReadAheadInflater::Produce() {
  try {
    for (bool more = left_ > 0; more;) {
      TBlock block;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || !free_.empty(); });
        if (stopped_) break;
        block = std::move(free_.back());
        free_.pop_back();
      }
      const size_t wanted = static_cast<size_t>(std::min<uint64_t>(left_, block.Bytes.size()));
      block.Size = data_.Read(block.Bytes.data(), wanted);
      left_ -= block.Size;
      // A short block ends the loop but is still queued, so the rows before the damage reach the
      // reader. For 600 KB the blocks hold 256, 256 and 88 KB.
      more = block.Size == wanted && left_ > 0;
      const std::lock_guard lock(mutex_);
      full_.push_back(std::move(block));
      changed_.notify_all();
    }
  } catch (...) {
    const std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
  }
  // Set after a failure too, or a reader waiting in NextBlock would never wake.
  const std::lock_guard lock(mutex_);
  produced_ = true;
  changed_.notify_all();
}

bool TReadAheadInflater::NextBlock() {
  std::unique_lock lock(mutex_);
  // Before the first block current_ has no buffer, and recycling it would give the thread a block
  // of no room.
  if (!current_.Bytes.empty()) free_.push_back(std::move(current_));
  current_ = {};
  taken_ = 0;
  changed_.notify_all();
  changed_.wait(lock, [&] { return produced_ || !full_.empty(); });
  if (full_.empty()) return false;
  current_ = std::move(full_.front());
  full_.pop_front();
  return true;
}

size_t TReadAheadInflater::Read(uint8_t* out, size_t count) {
  if (!thread_.joinable()) return data_.Read(out, count);
  size_t done = 0;
  while (done < count) {
    if (taken_ == current_.Size && !NextBlock()) break;
    const size_t part = std::min(count - done, current_.Size - taken_);
    std::memcpy(out + done, current_.Bytes.data() + taken_, part);
    taken_ += part;
    done += part;
  }
  return done;
}

void TReadAheadInflater::RaiseShortfall() {
  Join();
  if (failure_) std::rethrow_exception(failure_);
  data_.RaiseShortfall();
}

void TReadAheadInflater::Finish(uint64_t imageSize) {
  // The reader must have drained the rows first: a thread still waiting for a free block would
  // never end.
  Join();
  if (failure_) std::rethrow_exception(failure_);
  data_.Finish(imageSize);
}

}  // namespace kolbrix::formats
