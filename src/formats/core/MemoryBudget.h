#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace kolbrix::formats {

class TMemoryBudget;

// Bytes taken from a memory budget, given back when the reservation ends.
class TMemoryReservation {
 public:
  TMemoryReservation() = default;
  TMemoryReservation(TMemoryReservation&& other) noexcept { *this = std::move(other); }
  TMemoryReservation& operator=(TMemoryReservation&& other) noexcept;
  ~TMemoryReservation() { Release(); }

  uint64_t Bytes() const { return bytes_; }

 private:
  friend class TMemoryBudget;
  TMemoryReservation(std::shared_ptr<TMemoryBudget> budget, std::thread::id holder, uint64_t bytes)
      : budget_(std::move(budget)), holder_(holder), bytes_(bytes) {}
  void Release();

  std::shared_ptr<TMemoryBudget> budget_;
  std::thread::id holder_;
  uint64_t bytes_ = 0;
};

// The pixel memory that reads on several threads share, so that pictures read at once take no
// more together than one picture alone may take. A thread that holds nothing yet waits until
// the others leave room for its picture; a thread already holding buffers of the picture it
// reads waits for room too, unless every other holder waits as well (then it goes on, so that
// the reads never wait on one another in a circle).
class TMemoryBudget : public std::enable_shared_from_this<TMemoryBudget> {
 public:
  explicit TMemoryBudget(uint64_t bytes) : total_(bytes) {}

  // Takes bytes for the calling thread, waiting as said above; bytes above the whole budget are
  // refused with the message of the pixel-buffer limit.
  TMemoryReservation Reserve(uint64_t bytes);

  uint64_t Total() const { return total_; }
  // The bytes all threads hold now.
  uint64_t Held() const;

 private:
  friend class TMemoryReservation;
  void Release(std::thread::id holder, uint64_t bytes);
  bool MayTake(std::thread::id holder, uint64_t bytes) const;

  const uint64_t total_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t held_ = 0;
  std::map<std::thread::id, uint64_t> byHolder_;
  int waitingHolders_ = 0;
};

// Buffers smaller than this are left out of a budget: beside a large picture's pixels they are
// small, and they come and go often.
inline constexpr uint64_t kLargeBufferBytes = uint64_t{4} << 20;

// Takes bytes from budget for a large buffer beside a picture's pixels (a codec's whole-image
// buffers, a writer's compressed segments), waiting as Reserve does; nothing when there is no
// budget or the buffer is small. A buffer larger than the whole budget takes all of it: its
// picture was let in already, and its buffers only wait until the other threads make room.
TMemoryReservation ReserveLargeBuffer(const std::shared_ptr<TMemoryBudget>& budget, uint64_t bytes);

}  // namespace kolbrix::formats
