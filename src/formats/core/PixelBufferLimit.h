#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formats/core/MemoryBudget.h"

namespace kolbrix::formats {

inline constexpr uint64_t kDefaultPixelBufferLimit = uint64_t{1} << 30;

// The largest pixel buffer a picture being read may allocate, in bytes, and the budget it shares
// with the pictures read at the same time on other threads, when there is one. Reads as its bytes.
struct TPixelBufferLimit {
  TPixelBufferLimit(uint64_t bytes = kDefaultPixelBufferLimit, std::shared_ptr<TMemoryBudget> budget = {})
      : Bytes(bytes), Budget(std::move(budget)) {}
  operator uint64_t() const { return Bytes; }

  uint64_t Bytes;
  std::shared_ptr<TMemoryBudget> Budget;
};

// How the user raises the limit, as the refusals end.
inline constexpr const char* kPixelBufferLimitRemedy =
    " (kolbrix-convert --max-pixels N, ou la variable KOLBRIX_MAX_PIXELS=N pour la fenêtre, la changent)";

// The refusal of a picture whose pixels need more than the limit, naming its size and how the
// user changes the limit.
std::string PixelBufferTooLarge(uint64_t width, uint64_t height, uint64_t bytes, uint64_t limit);

// Reads a count of bytes written as digits with an optional K, M or G (binary multiples): "512M".
// False for anything else, zero, or a count that does not fit in 64 bits.
bool ReadByteCount(const std::string& text, uint64_t& bytes);

}  // namespace kolbrix::formats
