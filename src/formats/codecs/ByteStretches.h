#pragma once

#include <cstdint>
#include <vector>

namespace kolbrix::formats {

// Where the packed data of one row or strip lie in a file.
struct TByteStretch {
  uint64_t Offset = 0;
  uint64_t Length = 0;
};

// The bytes the stretches cover together, each byte counted once however many stretches share
// it: rows or strips that all point at the same data can fill no more of a picture than one
// of them.
uint64_t CoveredBytes(std::vector<TByteStretch> stretches);

}  // namespace kolbrix::formats
