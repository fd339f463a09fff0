#include "view/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <thread>
#include <vector>

#include "formats/core/Palettes.h"

namespace kolbrix::view {

using namespace formats;

namespace {

constexpr double kLobes = 3;
// Rows are blended in runs of this many samples, so that the sums stay in the first-level cache.
constexpr size_t kRunLength = 2048;
// Below this many output samples per thread, starting threads costs more than it saves.
constexpr size_t kSamplesPerThread = 1 << 16;

double Sinc(double x) {
  if (x == 0) return 1;
  const double angle = std::numbers::pi * x;
  return std::sin(angle) / angle;
}

double Lanczos(double x) { return std::fabs(x) < kLobes ? Sinc(x) * Sinc(x / kLobes) : 0; }

// The filter of one axis: output sample i reads the Count input samples from First[i] on, with
// the weights Weights[i * Count] onwards.
struct TAxisFilter {
  int Count = 0;
  std::vector<int> First;
  std::vector<float> Weights;

  const float* WeightsOf(int i) const { return Weights.data() + static_cast<size_t>(i) * Count; }
};

// The input samples output sample i reaches: the filter's support around its centre, in the
// input's coordinates, cut to the input.
struct TReach {
  int Start, Stop;
  double Centre;
};

TReach ReachOf(int i, int from, double scale, double support) {
  const double centre = (i + 0.5) * scale;
  return {std::max(0, static_cast<int>(std::floor(centre - support + 0.5))),
          std::min(from, static_cast<int>(std::floor(centre + support + 0.5))), centre};
}

TAxisFilter AxisFilter(int from, int to) {
  const double scale = static_cast<double>(from) / to;
  const double stretch = std::max(scale, 1.0);
  const double support = kLobes * stretch;
  TAxisFilter filter;
  for (int i = 0; i < to; ++i) {
    const TReach reach = ReachOf(i, from, scale, support);
    filter.Count = std::max(filter.Count, reach.Stop - reach.Start);
  }
  filter.First.resize(static_cast<size_t>(to));
  filter.Weights.assign(static_cast<size_t>(to) * filter.Count, 0.0f);
  std::vector<double> weights(static_cast<size_t>(filter.Count));
  for (int i = 0; i < to; ++i) {
    const TReach reach = ReachOf(i, from, scale, support);
    double sum = 0;
    for (int j = reach.Start; j < reach.Stop; ++j)
      sum += weights[static_cast<size_t>(j - reach.Start)] = Lanczos((j + 0.5 - reach.Centre) / stretch);
    // Every output has the same number of taps: a reach cut by an edge is moved inside the
    // input, with zero weights where it reaches beyond the samples that count.
    const int first = std::min(reach.Start, from - filter.Count);
    filter.First[static_cast<size_t>(i)] = first;
    float* out = filter.Weights.data() + static_cast<size_t>(i) * filter.Count + (reach.Start - first);
    for (int j = reach.Start; j < reach.Stop; ++j)
      out[j - reach.Start] = static_cast<float>(weights[static_cast<size_t>(j - reach.Start)] / sum);
  }
  return filter;
}

// sums[i] = the sum over k of weights[k] * rows[k][i], kept to 0 ... 255 as a picture resampled
// down its columns only would hold it.
[[gnu::target_clones("avx2", "default")]] void BlendRows(const uint8_t* const* rows, const float* weights, int count,
                                                         size_t length, float* sums) {
  for (size_t run = 0; run < length; run += kRunLength) {
    const size_t end = std::min(length, run + kRunLength);
    std::fill(sums + run, sums + end, 0.0f);
    for (int k = 0; k < count; ++k) {
      const float weight = weights[k];
      if (weight == 0) continue;
      const uint8_t* row = rows[k];
      for (size_t i = run; i < end; ++i) sums[i] += weight * row[i];
    }
    for (size_t i = run; i < end; ++i) sums[i] = std::clamp(sums[i], 0.0f, 255.0f);
  }
}

uint8_t ToByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

// One output row from the blended sums of its input row, along the row.
template <int Channels>
void FilterAlongRow(const float* sums, const TAxisFilter& filter, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x, out += Channels) {
    const float* weights = filter.WeightsOf(x);
    const float* in = sums + static_cast<size_t>(filter.First[static_cast<size_t>(x)]) * Channels;
    float total[Channels] = {};
    for (int k = 0; k < filter.Count; ++k, in += Channels)
      for (int c = 0; c < Channels; ++c) total[c] += weights[k] * in[c];
    for (int c = 0; c < Channels; ++c) out[c] = ToByte(total[c]);
  }
}

// What the threads share: the rows of both pictures, taken once, and the filters of both axes.
struct TResampling {
  int Channels;
  int SourceWidth;
  int TargetWidth;
  std::vector<const uint8_t*> From;
  std::vector<uint8_t*> To;
  TAxisFilter Down;    // from source rows to target rows
  TAxisFilter Across;  // from source columns to target columns
};

void ResampleRows(const TResampling& work, int firstRow, int endRow) {
  const size_t length = static_cast<size_t>(work.SourceWidth) * work.Channels;
  std::vector<float> sums(length);
  for (int y = firstRow; y < endRow; ++y) {
    BlendRows(work.From.data() + work.Down.First[static_cast<size_t>(y)], work.Down.WeightsOf(y), work.Down.Count,
              length, sums.data());
    uint8_t* out = work.To[static_cast<size_t>(y)];
    switch (work.Channels) {
      case 1: FilterAlongRow<1>(sums.data(), work.Across, work.TargetWidth, out); break;
      case 3: FilterAlongRow<3>(sums.data(), work.Across, work.TargetWidth, out); break;
      default: FilterAlongRow<4>(sums.data(), work.Across, work.TargetWidth, out); break;
    }
  }
}

// The channels a format is resampled in; 0 for a format that is brought to 24 bits first.
int ChannelsOf(const TBitmap& bitmap) {
  switch (bitmap.PixelFormat()) {
    case pf24bit: return 3;
    case pf32bit: return 4;
    case pf8bit: return bitmap.GetPalette() == GreyPalette(256) ? 1 : 0;
    default: return 0;
  }
}

void RunOnThreads(const TResampling& work, int height, int threads) {
  const size_t samples = static_cast<size_t>(work.TargetWidth) * height;
  threads = static_cast<int>(std::clamp<size_t>(samples / kSamplesPerThread, 1, std::max(threads, 1)));
  std::vector<std::jthread> running;
  for (int band = 1; band < threads; ++band)
    running.emplace_back(ResampleRows, std::cref(work), height * band / threads, height * (band + 1) / threads);
  ResampleRows(work, 0, height / threads);
}

}  // namespace

void ResampleBitmap(const TBitmap& source, int width, int height, TBitmap& target, int threads) {
  TBitmap from;
  from.Assign(source);
  from.SetTransparent(false);
  if (ChannelsOf(from) == 0) from.SetPixelFormat(pf24bit);
  TBitmap result(width, height, from.PixelFormat(), source.PixelBufferLimit());
  if (from.PixelFormat() == pf8bit) result.SetPalette(from.GetPalette());
  if (result.Empty() || from.Empty()) {
    target.Assign(result);
    return;
  }
  TResampling work{ChannelsOf(from),
                   from.Width(),
                   width,
                   {},
                   {},
                   AxisFilter(from.Height(), height),
                   AxisFilter(from.Width(), width)};
  const TBitmap& rows = from;
  for (int y = 0; y < rows.Height(); ++y) work.From.push_back(rows.ScanLine(y));
  for (int y = 0; y < height; ++y) work.To.push_back(result.ScanLine(y));
  RunOnThreads(work, height, threads);
  target.Assign(result);
}

}  // namespace kolbrix::view
