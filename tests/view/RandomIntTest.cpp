/*
 * Pins the random sequence from state zero: each draw moves one shared state on, even with bound
 * 0, so every test resets it first and checks the draws and the state left behind.
 */
#include "view/RandomInt.h"

#include <gtest/gtest.h>

#include <vector>

namespace kolbrix::view {
namespace {

TEST(RandomInt, DrawsTheFixedSequenceFromStateZero) {
  SetRandomState(0);
  std::vector<uint32_t> draws;
  for (int i = 0; i < 6; ++i) draws.push_back(RandomInt(100));
  EXPECT_EQ(draws, (std::vector<uint32_t>{0, 3, 86, 20, 27, 67}));
  EXPECT_EQ(RandomState(), 2884733762u);
}

TEST(RandomInt, ZeroBoundGivesZeroAndStillAdvances) {
  SetRandomState(0);
  EXPECT_EQ(RandomInt(0), 0u);
  EXPECT_EQ(RandomInt(0), 0u);
  EXPECT_EQ(RandomState(), 134775814u);
  EXPECT_EQ(RandomInt(0xFFFFFFFFu), 3698175006u);
}

}  // namespace
}  // namespace kolbrix::view
