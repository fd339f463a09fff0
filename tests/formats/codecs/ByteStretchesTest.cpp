#include "formats/codecs/ByteStretches.h"

#include <gtest/gtest.h>

namespace kolbrix::formats {
namespace {

TEST(ByteStretches, SharedBytesAreCountedOnce) {
  const struct {
    std::vector<TByteStretch> Stretches;
    uint64_t Covered;
  } cases[] = {
      {{}, 0},
      {{{10, 5}}, 5},
      {{{10, 5}, {10, 5}, {10, 5}}, 5},    // all at one row
      {{{20, 5}, {10, 5}}, 10},            // apart, in any order
      {{{10, 5}, {12, 10}, {13, 1}}, 12},  // overlapping and inside
      {{{10, 5}, {15, 5}, {0, 0}}, 10},    // touching, and empty
      {{{0, UINT32_MAX}, {1, UINT32_MAX}}, uint64_t{UINT32_MAX} + 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CoveredBytes(c.Stretches), c.Covered);
}

}  // namespace
}  // namespace kolbrix::formats
