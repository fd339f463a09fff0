/*
 * Lets threads take bytes from one shared total and blocks them until there is room. Reserve waits
 * with MayTake as its test, books the bytes under the calling thread and returns a reservation;
 * Release takes them off again and wakes the waiting threads.
 */
#include "formats/core/MemoryBudget.h"

#include <algorithm>

#include "formats/core/Exceptions.h"

namespace kolbrix::formats {

TMemoryReservation& TMemoryReservation::operator=(TMemoryReservation&& other) noexcept {
  if (this != &other) {
    Release();
    budget_ = std::move(other.budget_);
    holder_ = other.holder_;
    bytes_ = other.bytes_;
    // With its budget moved out and its bytes at 0, other gives nothing back when it ends.
    other.bytes_ = 0;
  }
  return *this;
}

void TMemoryReservation::Release() {
  if (budget_) budget_->Release(holder_, bytes_);
  budget_.reset();
  bytes_ = 0;
}

// Room for bytes beside what the other threads hold. A holder asking counts itself among the
// waiting holders; when all the others wait too, it goes on whatever it holds.
bool TMemoryBudget::MayTake(std::thread::id holder, uint64_t bytes) const {
  const auto own = byHolder_.find(holder);
  const uint64_t ownBytes = own == byHolder_.end() ? 0 : own->second;
  // A holder's own bytes do not count against it: with a total of 100 and 90 held, 40 of them its
  // own, it may take 50 more.
  if (held_ - ownBytes + bytes <= total_) return true;
  if (!ownBytes) return false;
  const auto otherHolders = static_cast<int>(byHolder_.size()) - 1;
  return waitingHolders_ - 1 >= otherHolders;
}

TMemoryReservation TMemoryBudget::Reserve(uint64_t bytes) {
  if (bytes > total_)
    throw Exception(FormatText("Image trop grande : %llu octets demandés, le budget de mémoire est de %llu octets",
                               (unsigned long long)bytes, (unsigned long long)total_));
  const std::thread::id holder = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  const bool holds = byHolder_.contains(holder);
  // Only threads that hold bytes are counted as waiting, since only their waiting can keep others
  // from going on.
  if (holds) {
    ++waitingHolders_;
    changed_.notify_all();  // another holder may now be the only one not waiting
  }
  changed_.wait(lock, [&] { return MayTake(holder, bytes); });
  if (holds) --waitingHolders_;
  held_ += bytes;
  byHolder_[holder] += bytes;
  // The budget must be owned by a shared_ptr; the reservation keeps it alive.
  return TMemoryReservation(shared_from_this(), holder, bytes);
}

void TMemoryBudget::Release(std::thread::id holder, uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
    const auto own = byHolder_.find(holder);
    // An emptied share is erased, as MayTake uses the map's size as the number of holders.
    if (own != byHolder_.end() && (own->second -= bytes) == 0) byHolder_.erase(own);
  }
  changed_.notify_all();
}

uint64_t TMemoryBudget::Held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

TMemoryReservation ReserveLargeBuffer(const std::shared_ptr<TMemoryBudget>& budget, uint64_t bytes) {
  if (!budget || bytes < kLargeBufferBytes) return {};
  return budget->Reserve(std::min(bytes, budget->Total()));
}

}  // namespace kolbrix::formats
