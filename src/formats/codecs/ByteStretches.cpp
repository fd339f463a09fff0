/*
 * Sorts the stretches by offset, then sweeps them once, adding only what each reaches beyond the
 * bytes already counted.
 */
#include "formats/codecs/ByteStretches.h"

#include <algorithm>

namespace kolbrix::formats {

uint64_t CoveredBytes(std::vector<TByteStretch> stretches) {
  std::sort(stretches.begin(), stretches.end(),
            [](const TByteStretch& a, const TByteStretch& b) { return a.Offset < b.Offset; });
  uint64_t covered = 0;
  uint64_t reached = 0;  // the end of the bytes counted so far
  for (const TByteStretch& stretch : stretches) {
    const uint64_t end = stretch.Offset + stretch.Length;
    if (end <= reached) continue;
    // Offsets 0 and 5, both of length 10, add 10 and then 15 - 10 = 5.
    covered += end - std::max(stretch.Offset, reached);
    reached = end;
  }
  return covered;
}

}  // namespace kolbrix::formats
