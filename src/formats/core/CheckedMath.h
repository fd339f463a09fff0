#pragma once

#include <cstdint>
#include <limits>

#include "formats/core/Exceptions.h"

namespace kolbrix::formats {

// Size arithmetic on values read from files: overflow is an error, never a wrap.
inline uint64_t CheckedMul(uint64_t a, uint64_t b, const char* what = kImageTooLarge) {
  uint64_t result;
  if (__builtin_mul_overflow(a, b, &result)) throw Exception(what);
  return result;
}

inline uint64_t CheckedAdd(uint64_t a, uint64_t b, const char* what = kImageTooLarge) {
  uint64_t result;
  if (__builtin_add_overflow(a, b, &result)) throw Exception(what);
  return result;
}

}  // namespace kolbrix::formats
