#include "view/SpatialRoutines.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/core/Exceptions.h"
#include "view/PixelRows.h"

namespace kolbrix::view {

using formats::TBitmap;

void EnsureTrueColor(TBitmap& bitmap) {
  if (bitmap.PixelFormat() != formats::pf24bit) bitmap.SetPixelFormat(formats::pf24bit);
}

void DrawTiles(const TBitmap& tile, TBitmap& target, int columns, int rows) {
  const TConstPixelRows from(tile);
  const TPixelRows to(target);
  const int64_t tileWidth = from.Width(), tileHeight = from.Height();
  if (tileWidth == 0 || tileHeight == 0) return;
  const int64_t width = std::min<int64_t>(to.Width(), columns * tileWidth);
  const int64_t height = std::min<int64_t>(to.Height(), rows * tileHeight);
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* line = from[static_cast<int>(y % tileHeight)];
    uint8_t* out = to[static_cast<int>(y)];
    for (int64_t x = 0; x < width; x += tileWidth)
      std::memcpy(out + 3 * x, line, 3 * static_cast<size_t>(std::min(tileWidth, width - x)));
  }
}

namespace {

inline uint8_t EmbossLevel(uint8_t value, uint8_t neighbour) {
  return static_cast<uint8_t>((value + 255 - neighbour) >> 1);
}

// Embosses row y against row `against`: columns that have a pixel three to the right use it,
// the last three columns (when `lastColumns`) use the pixel of their own column.
void EmbossRow(uint8_t* row, const uint8_t* against, int width, bool lastColumns) {
  const int mainEnd = std::max(0, width - 3);
  for (int i = 0; i < 3 * mainEnd; ++i) row[i] = EmbossLevel(row[i], against[i + 9]);
  if (!lastColumns) return;
  for (int i = 3 * mainEnd; i < 3 * width; ++i) row[i] = EmbossLevel(row[i], against[i]);
}

}  // namespace

void EmbossBitmap(TBitmap& bitmap, TEmbossVariant variant) {
  EnsureTrueColor(bitmap);
  const bool full = variant == TEmbossVariant::FullCoverage;
  if (full && bitmap.Height() == 1) throw formats::EInvalidGraphic(formats::kScanLineOutOfRange);
  TPixelRows rows(bitmap);
  const int width = rows.Width(), height = rows.Height();
  for (int y = 0; y + 1 < height; ++y) EmbossRow(rows[y], rows[y + 1], width, full);
  if (full && height >= 2) EmbossRow(rows[height - 1], rows[height - 2], width, true);
}

void MosaicBitmap(TBitmap& bitmap, int size) {
  EnsureTrueColor(bitmap);
  if (size <= 1) return;
  TPixelRows rows(bitmap);
  const int width = rows.Width(), height = rows.Height();
  for (int top = 0; top < height;) {
    uint8_t* first = rows[top];
    for (int left = 0; left < width;) {
      const int end = left + std::min(size, width - left);
      for (int x = left + 1; x < end; ++x) std::memcpy(first + 3 * x, first + 3 * left, 3);
      left = end;
    }
    const int bottom = top + std::min(size, height - top);
    for (int y = top + 1; y < bottom; ++y) std::memcpy(rows[y], first, 3 * static_cast<size_t>(width));
    top = bottom;
  }
}

namespace {

// The near corner coordinate at distance d (own coordinate when it would be negative) and the far
// one (n - i when past the end, and the last one when even that is past it).
inline int NearCorner(int i, int64_t d) { return i - d >= 0 ? static_cast<int>(i - d) : i; }
inline int FarCorner(int i, int64_t d, int n) { return i + d < n ? static_cast<int>(i + d) : std::min(n - i, n - 1); }

// Blurs the bytes [begin, end) of a row whose four corners lie in two other rows, at byte offsets
// -shift and +shift: nothing read is written, so the loop runs on many bytes at once.
[[gnu::target_clones("avx2", "default")]] bool SplitBlurSpan(const uint8_t* __restrict up,
                                                             const uint8_t* __restrict down, uint8_t* __restrict row,
                                                             int64_t begin, int64_t end, int64_t shift) {
  unsigned changed = 0;
  for (int64_t i = begin; i < end; ++i) {
    const uint8_t value =
        static_cast<uint8_t>((up[i - shift] + down[i - shift] + up[i + shift] + down[i + shift]) >> 2);
    changed |= value != row[i];
    row[i] = value;
  }
  return changed;
}

// One pass; returns whether any byte changed. Rows and columns far enough from the edges take the
// straight corners; the others follow the fall-backs, pixel by pixel in visiting order.
bool SplitBlurPass(TPixelRows& rows, int64_t distance) {
  const int width = rows.Width(), height = rows.Height();
  std::vector<int> left(width), right(width);
  for (int x = 0; x < width; ++x) {
    left[x] = 3 * NearCorner(x, distance);
    right[x] = 3 * FarCorner(x, distance, width);
  }
  const auto blurPixels = [&](const uint8_t* up, const uint8_t* down, uint8_t* row, int from, int to) {
    bool changed = false;
    for (int x = from; x < to; ++x) {
      const int l = left[x], r = right[x];
      for (int c = 0; c < 3; ++c) {
        const uint8_t value = static_cast<uint8_t>((up[l + c] + down[l + c] + up[r + c] + down[r + c]) >> 2);
        changed |= value != row[3 * x + c];
        row[3 * x + c] = value;
      }
    }
    return changed;
  };
  // Columns with both corners straight: distance <= x < width - distance.
  const int firstStraight = static_cast<int>(std::min<int64_t>(distance, width));
  const int endStraight = static_cast<int>(std::max<int64_t>(firstStraight, width - distance));
  bool changed = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* up = rows[NearCorner(y, distance)];
    const uint8_t* down = rows[FarCorner(y, distance, height)];
    uint8_t* row = rows[y];
    if (up == row || down == row) {
      changed |= blurPixels(up, down, row, 0, width);
      continue;
    }
    changed |= blurPixels(up, down, row, 0, firstStraight);
    changed |= SplitBlurSpan(up, down, row, 3 * int64_t{firstStraight}, 3 * int64_t{endStraight}, 3 * distance);
    changed |= blurPixels(up, down, row, endStraight, width);
  }
  return changed;
}

}  // namespace

void SplitBlurBitmap(TBitmap& bitmap, int distance) {
  EnsureTrueColor(bitmap);
  if (distance == 0) return;
  TPixelRows rows(bitmap);
  SplitBlurPass(rows, std::abs(static_cast<int64_t>(distance)));
}

void GaussianBlurBitmap(TBitmap& bitmap, int amount) {
  EnsureTrueColor(bitmap);
  TPixelRows rows(bitmap);
  // A pass that changes nothing leaves the same input to every later pass.
  for (int64_t pass = 0; pass <= amount; ++pass)
    if (!SplitBlurPass(rows, 3)) break;
}

namespace {

[[gnu::target_clones("avx2", "default")]] void SumNeighbours(const uint8_t* __restrict up,
                                                             const uint8_t* __restrict down,
                                                             const uint8_t* __restrict right, uint16_t* __restrict sum,
                                                             size_t count) {
  for (size_t i = 0; i < count; ++i) sum[i] = static_cast<uint16_t>(up[i] + down[i] + right[i]);
}

}  // namespace

void AntiAliasRect(TBitmap& bitmap, int x1, int y1, int x2, int y2) {
  EnsureTrueColor(bitmap);
  if (x2 < x1) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  TPixelRows rows(bitmap);
  x1 = std::max(1, x1);
  y1 = std::max(1, y1);
  x2 = std::min(rows.Width() - 2, x2);
  y2 = std::min(rows.Height() - 2, y2);
  if (x1 > x2 || y1 > y2) return;
  // Per row: the three neighbours that are not the pixel to the left are summed first, many at a
  // time; the left neighbour, already replaced, then follows along the row.
  std::vector<uint16_t> partial(3 * static_cast<size_t>(x2 - x1 + 1));
  for (int y = y1; y <= y2; ++y) {
    const uint8_t* up = rows[y - 1] + 3 * x1;
    const uint8_t* down = rows[y + 1] + 3 * x1;
    uint8_t* row = rows[y] + 3 * x1;
    SumNeighbours(up, down, row + 3, partial.data(), partial.size());
    unsigned blue = row[-3], green = row[-2], red = row[-1];
    for (size_t i = 0; i < partial.size(); i += 3) {
      row[i] = static_cast<uint8_t>(blue = (partial[i] + blue) >> 2);
      row[i + 1] = static_cast<uint8_t>(green = (partial[i + 1] + green) >> 2);
      row[i + 2] = static_cast<uint8_t>(red = (partial[i + 2] + red) >> 2);
    }
  }
}

namespace {

// The fixed trace palette: 8 levels of red and of green (16, 48, ... 240) and 4 of blue (32, 96,
// 160, 224). On such a grid the nearest colour is the nearest level of each channel on its own,
// and the nearest level (the lower one on a tie) is (v - 1) >> 5, or >> 6 for blue.
[[gnu::target_clones("avx2", "default")]] void IndexRow(const uint8_t* __restrict bgr, uint8_t* __restrict index,
                                                        int count) {
  for (int x = 0; x < count; ++x) {
    const auto level = [](unsigned v, int shift) { return (v - (v != 0)) >> shift; };
    index[x] =
        static_cast<uint8_t>(level(bgr[3 * x + 2], 5) << 5 | level(bgr[3 * x + 1], 5) << 2 | level(bgr[3 * x], 6));
  }
}

[[gnu::target_clones("avx2", "default")]] void MarkRow(const uint8_t* __restrict own, const uint8_t* __restrict side,
                                                       const uint8_t* __restrict across, uint8_t* __restrict marks,
                                                       int count) {
  for (int i = 0; i < count; ++i) marks[i] = static_cast<uint8_t>((own[i] != side[i]) | ((own[i] != across[i]) << 1));
}

class TTracer {
 public:
  explicit TTracer(TPixelRows& rows) : rows_(rows), width_(rows.Width()), height_(rows.Height()) {
    indices_.resize(static_cast<size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y) IndexRow(rows[y], &indices_[Offset(0, y)], width_);
  }

  // Returns whether the scan blackened a pixel that was not black, or changed the reference. Each
  // row first marks where a pixel differs from its neighbours (many pixels at a time); only those
  // pixels are then compared, in scan order.
  bool ForwardScan() {
    changed_ = false;
    const int count = width_ == 2 ? 1 : width_ - 2;  // x = 0 ... count - 1
    for (int y = 0; y + 1 < height_; ++y) {
      const uint8_t* own = &indices_[Offset(0, y)];
      MarkDifferences(own, own + 1, own + width_, count);
      ForEachMark(count, false, [&](int x, uint8_t mark) {
        if (mark & 1) Compare(x, y, x + 1, y);
        if (mark & 2) Compare(x, y, x, y + 1);
      });
    }
    return changed_;
  }

  bool BackwardScan() {
    changed_ = false;
    const int first = width_ == 2 ? 1 : 2;  // x = width - 1 down to first
    const int count = width_ - first;
    for (int y = height_ - 1; y >= 1; --y) {
      const uint8_t* own = &indices_[Offset(first, y)];
      MarkDifferences(own, own - 1, own - width_, count);
      ForEachMark(count, true, [&](int i, uint8_t mark) {
        if (mark & 1) Compare(first + i, y, first + i - 1, y);
        if (mark & 2) Compare(first + i, y, first + i, y - 1);
      });
    }
    return changed_;
  }

 private:
  size_t Offset(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

  // marks_[i]: bit 0 when own[i] differs from side[i], bit 1 when it differs from across[i].
  void MarkDifferences(const uint8_t* own, const uint8_t* side, const uint8_t* across, int count) {
    marks_.assign((count + 7) / 8 * 8, 0);
    MarkRow(own, side, across, marks_.data(), count);
  }

  // Calls visit(i, mark) for every marked i, ascending or descending, eight marks at a time.
  template <typename TVisit>
  void ForEachMark(int count, bool descending, TVisit visit) {
    const int words = (count + 7) / 8;
    for (int n = 0; n < words; ++n) {
      const int w = descending ? words - 1 - n : n;
      uint64_t word;
      std::memcpy(&word, marks_.data() + 8 * w, 8);
      while (word) {
        const int byte = descending ? 7 - std::countl_zero(word) / 8 : std::countr_zero(word) / 8;
        visit(8 * w + byte, static_cast<uint8_t>(word >> (8 * byte)));
        word &= ~(uint64_t{0xFF} << (8 * byte));
      }
    }
  }

  void Compare(int x, int y, int nx, int ny) {
    const uint8_t own = indices_[Offset(x, y)], other = indices_[Offset(nx, ny)];
    if (own == other) return;
    if (!seen_) {
      Blacken(x, y);
      reference_ = other;
      seen_ = true;
      changed_ = true;
    } else if (own == reference_) {
      Blacken(nx, ny);
    } else {
      Blacken(x, y);
    }
  }

  void Blacken(int x, int y) {
    uint8_t* pixel = rows_.Pixel(x, y);
    changed_ |= (pixel[0] | pixel[1] | pixel[2]) != 0;
    pixel[0] = pixel[1] = pixel[2] = 0;
  }

  TPixelRows& rows_;
  int width_, height_;
  std::vector<uint8_t> indices_;
  std::vector<uint8_t> marks_;
  bool seen_ = false;
  bool changed_ = false;
  uint8_t reference_ = 0;
};

}  // namespace

void TraceBitmap(TBitmap& bitmap, int intensity) {
  EnsureTrueColor(bitmap);
  if (intensity < 1 || bitmap.Width() < 2 || bitmap.Height() < 2) return;
  TPixelRows rows(bitmap);
  TTracer tracer(rows);
  tracer.ForwardScan();
  // Every later pass is the same backward and forward scan over the same indices, so a pass that
  // changes nothing means that none of the remaining ones would.
  for (int pass = 2; pass <= intensity; ++pass) {
    const bool backward = tracer.BackwardScan();
    const bool forward = tracer.ForwardScan();
    if (!backward && !forward) break;
  }
}

namespace {

// The weights (15 bits) of a target pixel's top right and bottom right neighbours, for the
// fractions fx and fy of its position between its four neighbours.
inline uint32_t TopRightWeight(uint32_t fx, uint32_t fy) { return (fx * (32768 - fy)) >> 15; }
inline uint32_t BottomRightWeight(uint32_t fx, uint32_t fy) { return (fx * fy) >> 15; }

// One channel of a target pixel from its four neighbours; the left neighbours take the rest of
// the weight of their row.
inline uint8_t Bilinear(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight, uint32_t wtr,
                        uint32_t wbr, uint32_t fy) {
  const uint32_t wtl = (32768 - fy) - wtr, wbl = fy - wbr;
  return static_cast<uint8_t>((topLeft * wtl + topRight * wtr + bottomLeft * wbl + bottomRight * wbr) >> 15);
}

// Where the target's columns and rows fall in the source: per column the byte offsets of the
// left and right neighbours and the horizontal fraction; the vertical step.
struct TResampleGrid {
  std::vector<uint32_t> Left, Right, FractionX;
  int64_t StepY;
  int64_t SourceHeight;

  TResampleGrid(int64_t sourceWidth, int64_t sourceHeight, int targetWidth, int targetHeight)
      : Left(targetWidth),
        Right(targetWidth),
        FractionX(targetWidth),
        StepY((sourceHeight - 1) * 32768 / targetHeight),
        SourceHeight(sourceHeight) {
    const int64_t stepX = (sourceWidth - 1) * 32768 / targetWidth;
    for (int x = 0; x < targetWidth; ++x) {
      const int64_t sx = x * stepX;
      const int64_t x0 = sx >> 15;
      Left[x] = static_cast<uint32_t>(3 * x0);
      Right[x] = static_cast<uint32_t>(3 * std::min(x0 + 1, sourceWidth - 1));
      FractionX[x] = static_cast<uint32_t>(sx & 32767);
    }
  }

  // The source rows above and below target row y, and the vertical fraction.
  void Rows(int y, int& y0, int& y1, uint32_t& fy) const {
    const int64_t sy = y * StepY;
    y0 = static_cast<int>(sy >> 15);
    y1 = static_cast<int>(std::min<int64_t>(y0 + 1, SourceHeight - 1));
    fy = static_cast<uint32_t>(sy & 32767);
  }
};

void ResamplePixelByPixel(const TConstPixelRows& from, const TPixelRows& to, const TResampleGrid& grid) {
  const int width = to.Width();
  std::vector<uint32_t> topRight(width), bottomRight(width);
  for (int y = 0; y < to.Height(); ++y) {
    int y0, y1;
    uint32_t fy;
    grid.Rows(y, y0, y1, fy);
    for (int x = 0; x < width; ++x) {
      topRight[x] = TopRightWeight(grid.FractionX[x], fy);
      bottomRight[x] = BottomRightWeight(grid.FractionX[x], fy);
    }
    const uint8_t* top = from[y0];
    const uint8_t* bottom = from[y1];
    uint8_t* out = to[y];
    // Local copies: the byte stores could otherwise alias the vectors' fields and elements.
    const uint32_t *left = grid.Left.data(), *right = grid.Right.data();
    for (int x = 0; x < width; ++x, out += 3) {
      const uint32_t wtr = topRight[x], wbr = bottomRight[x];
      const uint8_t *tl = top + left[x], *tr = top + right[x], *bl = bottom + left[x], *br = bottom + right[x];
      for (int c = 0; c < 3; ++c) out[c] = Bilinear(tl[c], tr[c], bl[c], br[c], wtr, wbr, fy);
    }
  }
}

// Target columns whose source columns follow one another, so that their pixels are copied in
// one piece: Count pixels from byte Source of a source row to byte Target of a sample row.
struct TColumnRun {
  size_t Target, Source, Count;
};

std::vector<TColumnRun> ColumnRuns(const std::vector<uint32_t>& sourceOffsets) {
  std::vector<TColumnRun> runs;
  for (size_t x = 0; x < sourceOffsets.size(); ++x) {
    if (!runs.empty() && runs.back().Source + 3 * runs.back().Count == sourceOffsets[x])
      ++runs.back().Count;
    else
      runs.push_back({3 * x, sourceOffsets[x], 1});
  }
  return runs;
}

// What one source row gives a resampled row: for every byte of the target row, the channel of
// the left and of the right neighbouring source column.
struct TRowSamples {
  int Row = -1;
  std::vector<uint8_t> Left, Right;
};

void GatherRuns(const uint8_t* row, const std::vector<TColumnRun>& runs, uint8_t* samples) {
  for (const TColumnRun& run : runs) std::memcpy(samples + run.Target, row + run.Source, 3 * run.Count);
}

// Weighs the four neighbours of every target byte; byteFractions holds the horizontal fraction
// of each byte's pixel. A plain loop over contiguous bytes, which the compiler turns into vector
// code (one build for processors with AVX2, one for the others).
[[gnu::target_clones("avx2", "default")]] void BlendRow(const TRowSamples& top, const TRowSamples& bottom,
                                                        const std::vector<uint32_t>& byteFractions, uint32_t fy,
                                                        uint8_t* out) {
  const uint8_t *topLeft = top.Left.data(), *topRight = top.Right.data();
  const uint8_t *bottomLeft = bottom.Left.data(), *bottomRight = bottom.Right.data();
  const uint32_t* fx = byteFractions.data();
  const size_t bytes = byteFractions.size();
  for (size_t i = 0; i < bytes; ++i)
    out[i] = Bilinear(topLeft[i], topRight[i], bottomLeft[i], bottomRight[i], TopRightWeight(fx[i], fy),
                      BottomRightWeight(fx[i], fy), fy);
}

// Copies the neighbours of each target row out of the source rows run by run, and weighs them
// all at once. Moving down a row mostly reuses the samples of one source row.
void ResampleByRuns(const TConstPixelRows& from, const TPixelRows& to, const TResampleGrid& grid,
                    const std::vector<TColumnRun>& leftRuns, const std::vector<TColumnRun>& rightRuns) {
  std::vector<uint32_t> byteFractions;
  for (const uint32_t fraction : grid.FractionX) byteFractions.insert(byteFractions.end(), 3, fraction);
  const auto gather = [&](int row, TRowSamples& samples) {
    samples.Left.resize(byteFractions.size());
    samples.Right.resize(byteFractions.size());
    GatherRuns(from[row], leftRuns, samples.Left.data());
    GatherRuns(from[row], rightRuns, samples.Right.data());
    samples.Row = row;
  };
  TRowSamples first, second;
  TRowSamples *top = &first, *bottom = &second;
  for (int y = 0; y < to.Height(); ++y) {
    int y0, y1;
    uint32_t fy;
    grid.Rows(y, y0, y1, fy);
    if (top->Row != y0) {
      if (bottom->Row == y0)
        std::swap(top, bottom);
      else
        gather(y0, *top);
    }
    if (bottom->Row != y1) gather(y1, *bottom);
    BlendRow(*top, *bottom, byteFractions, fy, to[y]);
  }
}

}  // namespace

void ResampleBilinear(const TBitmap& source, TBitmap& target) {
  if (source.PixelFormat() != formats::pf24bit) {
    TBitmap trueColor;
    trueColor.Assign(source);
    trueColor.SetPixelFormat(formats::pf24bit);
    ResampleBilinear(trueColor, target);
    return;
  }
  EnsureTrueColor(target);
  const TConstPixelRows from(source);
  TPixelRows to(target);
  if (from.Width() == 0 || from.Height() == 0 || to.Width() == 0 || to.Height() == 0) return;
  const TResampleGrid grid(from.Width(), from.Height(), to.Width(), to.Height());
  // Near the source's width, neighbouring target columns read neighbouring source columns, so
  // long runs of pixels are copied at once; otherwise each pixel is read where it lies.
  const std::vector<TColumnRun> leftRuns = ColumnRuns(grid.Left), rightRuns = ColumnRuns(grid.Right);
  if (leftRuns.size() + rightRuns.size() <= static_cast<size_t>(to.Width()) / 4)
    ResampleByRuns(from, to, grid, leftRuns, rightRuns);
  else
    ResamplePixelByPixel(from, to, grid);
}

}  // namespace kolbrix::view
