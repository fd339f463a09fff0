#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kolbrix::formats {

class TImageDataInflater;

// The rows of a large image inflated on a thread of their own, a few blocks ahead of the thread
// that un-filters and stores them: reading the chunks and inflating, which take most of a
// decode, overlap the rest of it. Only those few blocks are held, and the rows come exactly as
// the inflater gives them, errors included.
class TReadAheadInflater {
 public:
  // Takes the first size bytes that data inflate to: on a second thread when threaded, else
  // straight from data.
  TReadAheadInflater(TImageDataInflater& data, uint64_t size, bool threaded);
  // Stops the thread, also midway through the rows.
  ~TReadAheadInflater();
  TReadAheadInflater(const TReadAheadInflater&) = delete;
  TReadAheadInflater& operator=(const TReadAheadInflater&) = delete;

  // As TImageDataInflater::Read.
  size_t Read(uint8_t* out, size_t count);
  // As TImageDataInflater::RaiseShortfall, once the thread is over.
  [[noreturn]] void RaiseShortfall();
  // As TImageDataInflater::Finish, once the thread is over.
  void Finish(uint64_t imageSize);

 private:
  struct TBlock {
    std::vector<uint8_t> Bytes;
    size_t Size = 0;
  };

  void Produce();
  // The next inflated block for the reader; false once there is none.
  bool NextBlock();
  void Join();

  TImageDataInflater& data_;
  uint64_t left_;  // bytes the thread has still to inflate
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TBlock> full_;
  std::vector<TBlock> free_;
  TBlock current_;
  size_t taken_ = 0;
  bool produced_ = false;
  bool stopped_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace kolbrix::formats
