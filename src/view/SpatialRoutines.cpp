#include "view/SpatialRoutines.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/Exceptions.h"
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

inline uint8_t EmbossLevel(uint8_t value, uint8_t neighbour) { return static_cast<uint8_t>((value + 255 - neighbour) >> 1); }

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
  if (full && bitmap.Height() == 1) throw formats::EInvalidGraphic("Indice ligne hors limites");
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

// One pass; returns whether any byte changed.
bool SplitBlurPass(TPixelRows& rows, int64_t distance) {
  const int width = rows.Width(), height = rows.Height();
  std::vector<int> left(width), right(width);
  for (int x = 0; x < width; ++x) {
    left[x] = 3 * NearCorner(x, distance);
    right[x] = 3 * FarCorner(x, distance, width);
  }
  bool changed = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* up = rows[NearCorner(y, distance)];
    const uint8_t* down = rows[FarCorner(y, distance, height)];
    uint8_t* row = rows[y];
    for (int x = 0; x < width; ++x) {
      const int l = left[x], r = right[x];
      for (int c = 0; c < 3; ++c) {
        const uint8_t value = static_cast<uint8_t>((up[l + c] + down[l + c] + up[r + c] + down[r + c]) >> 2);
        changed |= value != row[3 * x + c];
        row[3 * x + c] = value;
      }
    }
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
  for (int y = y1; y <= y2; ++y) {
    const uint8_t* up = rows[y - 1];
    const uint8_t* down = rows[y + 1];
    uint8_t* row = rows[y];
    for (int i = 3 * x1; i < 3 * (x2 + 1); ++i)
      row[i] = static_cast<uint8_t>((up[i] + down[i] + row[i - 3] + row[i + 3]) >> 2);
  }
}

namespace {

// The fixed trace palette: 8 levels of red and green and 4 of blue, evenly spread from 0 to 255.
// On such a grid the nearest colour is the nearest level of each channel on its own.
struct TTracePalette {
  std::array<uint8_t, 256> red, green, blue;

  TTracePalette() {
    FillLevels(red, 8, 5);
    FillLevels(green, 8, 2);
    FillLevels(blue, 4, 0);
  }

  static void FillLevels(std::array<uint8_t, 256>& table, int levels, int shift) {
    for (int v = 0; v < 256; ++v) {
      int best = 0;
      for (int i = 1; i < levels; ++i)
        if (std::abs(v - Level(i, levels)) < std::abs(v - Level(best, levels))) best = i;
      table[v] = static_cast<uint8_t>(best << shift);
    }
  }
  static int Level(int i, int levels) { return (i * 255 * 2 + (levels - 1)) / (2 * (levels - 1)); }

  uint8_t Index(const uint8_t* bgr) const { return red[bgr[2]] | green[bgr[1]] | blue[bgr[0]]; }
};

class TTracer {
 public:
  explicit TTracer(TPixelRows& rows) : rows_(rows), width_(rows.Width()), height_(rows.Height()) {
    static const TTracePalette palette;
    indices_.resize(static_cast<size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) indices_[Offset(x, y)] = palette.Index(rows.Pixel(x, y));
  }

  // Returns whether the scan blackened a pixel that was not black, or changed the reference.
  bool ForwardScan() {
    changed_ = false;
    const int lastX = width_ == 2 ? 0 : width_ - 3;
    for (int y = 0; y + 1 < height_; ++y)
      for (int x = 0; x <= lastX; ++x) {
        Compare(x, y, x + 1, y);
        Compare(x, y, x, y + 1);
      }
    return changed_;
  }

  bool BackwardScan() {
    changed_ = false;
    const int lastX = width_ == 2 ? 1 : 2;
    for (int y = height_ - 1; y >= 1; --y)
      for (int x = width_ - 1; x >= lastX; --x) {
        Compare(x, y, x - 1, y);
        Compare(x, y, x, y - 1);
      }
    return changed_;
  }

 private:
  size_t Offset(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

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
  const int64_t sourceWidth = from.Width(), sourceHeight = from.Height();
  const int targetWidth = to.Width(), targetHeight = to.Height();
  if (sourceWidth == 0 || sourceHeight == 0 || targetWidth == 0 || targetHeight == 0) return;
  const int64_t stepX = (sourceWidth - 1) * 32768 / targetWidth;
  const int64_t stepY = (sourceHeight - 1) * 32768 / targetHeight;
  for (int y = 0; y < targetHeight; ++y) {
    const int64_t sy = y * stepY;
    const int y0 = static_cast<int>(sy >> 15);
    const int y1 = std::min<int64_t>(y0 + 1, sourceHeight - 1);
    const int64_t fy = sy & 32767;
    const uint8_t* top = from[y0];
    const uint8_t* bottom = from[y1];
    uint8_t* out = to[y];
    for (int x = 0; x < targetWidth; ++x) {
      const int64_t sx = x * stepX;
      const int64_t x0 = sx >> 15;
      const int64_t x1 = std::min(x0 + 1, sourceWidth - 1);
      const int64_t fx = sx & 32767;
      const int64_t topRight = (fx * (32768 - fy)) >> 15;
      const int64_t topLeft = (32768 - fy) - topRight;
      const int64_t bottomRight = (fx * fy) >> 15;
      const int64_t bottomLeft = fy - bottomRight;
      for (int c = 0; c < 3; ++c)
        out[3 * x + c] = static_cast<uint8_t>((top[3 * x0 + c] * topLeft + top[3 * x1 + c] * topRight +
                                               bottom[3 * x0 + c] * bottomLeft + bottom[3 * x1 + c] * bottomRight) >>
                                              15);
    }
  }
}

}  // namespace kolbrix::view
