// Row filters against the predictors as the PNG format defines them, on random rows of every
// pixel size.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "formats/png/PngFilters.h"

namespace kolbrix::formats {
namespace {

// x is the byte, a the byte one pixel to the left, b the byte above, c the byte above and left.
int Predictor(TFilter filter, int a, int b, int c) {
  switch (filter) {
    case TFilter::Sub: return a;
    case TFilter::Up: return b;
    case TFilter::Average: return (a + b) / 2;
    case TFilter::Paeth: {
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      if (pa <= pb && pa <= pc) return a;
      return pb <= pc ? b : c;
    }
    default: return 0;
  }
}

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count) {
  // few distinct values, so that the Paeth predictor meets its ties often
  std::uniform_int_distribution<int> value(0, 7);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(value(random) * 37);
  return bytes;
}

TEST(PngFilters, UnfilterAndFilterFollowThePredictorsForEveryPixelSize) {
  std::mt19937 random(2024);
  for (size_t step : {1, 2, 3, 4, 6, 8}) {
    const size_t length = step * 41;
    const std::vector<uint8_t> above = RandomBytes(random, length);
    for (TFilter filter : {TFilter::None, TFilter::Sub, TFilter::Up, TFilter::Average, TFilter::Paeth}) {
      const std::vector<uint8_t> expected = RandomBytes(random, length);
      std::vector<uint8_t> filtered(length);
      for (size_t i = 0; i < length; ++i) {
        const int a = i >= step ? expected[i - step] : 0, c = i >= step ? above[i - step] : 0;
        filtered[i] = static_cast<uint8_t>(expected[i] - Predictor(filter, a, above[i], c));
      }
      std::vector<uint8_t> row = filtered;
      Unfilter(static_cast<uint8_t>(filter), row.data(), above.data(), length, step);
      EXPECT_EQ(row, expected) << "filter " << static_cast<int>(filter) << ", step " << step;

      // the writer's filter is the inverse
      std::vector<uint8_t> refiltered(length), scratch;
      EXPECT_EQ(FilterRow({filter}, expected.data(), above.data(), refiltered.data(), length, step, scratch), filter);
      EXPECT_EQ(refiltered, filtered) << "filter " << static_cast<int>(filter) << ", step " << step;
    }
  }
}

}  // namespace
}  // namespace kolbrix::formats
