#include "formats/png/PngFilters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kolbrix::formats {

namespace {

// Written with selects rather than branches: in photographs the choice is close to random, and
// mispredicted branches would cost more than the arithmetic.
int PaethPredictor(int a, int b, int c) {
  // |p - a|, |p - b| and |p - c| for p = a + b - c
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const int bOrC = pb <= pc ? b : c;
  return pa <= std::min(pb, pc) ? a : bOrC;
}

// Un-filters the filters that look left, pixel by pixel with the bytes to the left kept in
// registers (kStep is the filter step); the first pixel has zeros to its left.
template <TFilter kFilter, size_t kStep>
void UnfilterLeftward(uint8_t* row, const uint8_t* above, size_t length) {
  uint8_t left[kStep] = {};
  uint8_t corner[kStep] = {};
  for (size_t i = 0; i + kStep <= length; i += kStep)
    for (size_t c = 0; c < kStep; ++c) {
      int predicted;
      if constexpr (kFilter == TFilter::Sub)
        predicted = left[c];
      else if constexpr (kFilter == TFilter::Average)
        predicted = (left[c] + above[i + c]) >> 1;
      else
        predicted = PaethPredictor(left[c], above[i + c], corner[c]);
      left[c] = row[i + c] = static_cast<uint8_t>(row[i + c] + predicted);
      if constexpr (kFilter == TFilter::Paeth) corner[c] = above[i + c];
    }
}

// Paeth for pixels of three or four bytes, the channels of one pixel side by side in the lanes of
// one vector: the pixel-to-pixel chain through the left neighbour is then as short as for one
// byte, and the choice of predictor is a blend, not a branch.
using TLanes = int16_t __attribute__((vector_size(8)));

template <size_t kStep>
TLanes LoadPixel(const uint8_t* p) {
  return TLanes{p[0], p[1], p[2], static_cast<int16_t>(kStep == 4 ? p[3] : 0)};
}

TLanes Absolute(TLanes v) {
  const TLanes negative = v >> 15;
  return (v ^ negative) - negative;
}

template <size_t kStep>
void UnfilterPaethPixels(uint8_t* row, const uint8_t* above, size_t length) {
  TLanes left = {}, corner = {};
  for (size_t i = 0; i + kStep <= length; i += kStep) {
    const TLanes up = LoadPixel<kStep>(above + i);
    const TLanes pa = Absolute(up - corner);
    const TLanes pb = Absolute(left - corner);
    const TLanes pc = Absolute(left + up - corner - corner);
    const TLanes takeLeft = (pa <= pb) & (pa <= pc);
    const TLanes takeUp = pb <= pc;
    const TLanes upOrCorner = (up & takeUp) | (corner & ~takeUp);
    const TLanes predicted = (left & takeLeft) | (upOrCorner & ~takeLeft);
    left = (LoadPixel<kStep>(row + i) + predicted) & 0xFF;
    for (size_t c = 0; c < kStep; ++c) row[i + c] = static_cast<uint8_t>(left[c]);
    corner = up;
  }
}

template <TFilter kFilter>
void UnfilterLeftward(uint8_t* row, const uint8_t* above, size_t length, size_t step) {
  // rows are whole pixels: the step divides the row length
  if constexpr (kFilter == TFilter::Paeth) {
    if (step == 3) return UnfilterPaethPixels<3>(row, above, length);
    if (step == 4) return UnfilterPaethPixels<4>(row, above, length);
  }
  switch (step) {
    case 1: return UnfilterLeftward<kFilter, 1>(row, above, length);
    case 2: return UnfilterLeftward<kFilter, 2>(row, above, length);
    case 3: return UnfilterLeftward<kFilter, 3>(row, above, length);
    case 4: return UnfilterLeftward<kFilter, 4>(row, above, length);
    case 6: return UnfilterLeftward<kFilter, 6>(row, above, length);
    default: return UnfilterLeftward<kFilter, 8>(row, above, length);
  }
}

void ApplyFilter(TFilter filter, const uint8_t* row, const uint8_t* above, uint8_t* out, size_t length, size_t step) {
  auto left = [&](size_t i) -> int { return i >= step ? row[i - step] : 0; };
  auto corner = [&](size_t i) -> int { return i >= step ? above[i - step] : 0; };
  switch (filter) {
    case TFilter::None: std::memcpy(out, row, length); break;
    case TFilter::Sub:
      for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - left(i));
      break;
    case TFilter::Up:
      for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
      break;
    case TFilter::Average:
      for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - ((left(i) + above[i]) >> 1));
      break;
    case TFilter::Paeth:
      for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<uint8_t>(row[i] - PaethPredictor(left(i), above[i], corner(i)));
      break;
  }
}

// The number of bytes equal to one of the two before them: the writer's measure of how well a
// filtered row will compress.
size_t Repetitions(const uint8_t* row, size_t length) {
  size_t count = 0;
  for (size_t j = 2; j < length; ++j) count += row[j] == row[j - 1] || row[j] == row[j - 2];
  return count;
}

}  // namespace

void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* above, size_t length, size_t step) {
  switch (static_cast<TFilter>(filter)) {
    case TFilter::Up:
      for (size_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
      return;
    case TFilter::Sub: return UnfilterLeftward<TFilter::Sub>(row, above, length, step);
    case TFilter::Average: return UnfilterLeftward<TFilter::Average>(row, above, length, step);
    case TFilter::Paeth: return UnfilterLeftward<TFilter::Paeth>(row, above, length, step);
    default:  // None, and filter types that do not exist, leave the row as it is
      return;
  }
}

TFilter FilterRow(TFilters filters, const uint8_t* row, const uint8_t* above, uint8_t* out, size_t length, size_t step,
                  std::vector<uint8_t>& scratch) {
  constexpr TFilter kOrder[] = {TFilter::None, TFilter::Sub, TFilter::Up, TFilter::Average, TFilter::Paeth};
  if (filters.Empty() || filters == TFilters{TFilter::None}) filters = {TFilter::None};
  if (filters.Count() == 1) {
    for (TFilter f : kOrder)
      if (filters.Contains(f)) {
        ApplyFilter(f, row, above, out, length, step);
        return f;
      }
  }
  TFilter best = TFilter::None;
  size_t bestCount = 0;
  scratch.resize(length);
  for (TFilter f : kOrder) {
    if (!filters.Contains(f)) continue;
    ApplyFilter(f, row, above, scratch.data(), length, step);
    const size_t count = Repetitions(scratch.data(), length);
    if (count > bestCount) {
      best = f;
      bestCount = count;
      std::memcpy(out, scratch.data(), length);
    }
  }
  if (best == TFilter::None) std::memcpy(out, row, length);
  return best;
}

}  // namespace kolbrix::formats
