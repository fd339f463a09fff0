/*
 * Applies one image effect per call to a picture's bitmap. Each effect passes a lambda to InPlace,
 * OnCopy or SourceToTarget, which prepares the pixels for it; the two copying runners assign the
 * result back only after the lambda returns. Effects that depend on the channel value alone go
 * through a 256-entry table, others compute each pixel, and the lens and twist distortions look up
 * a source point for each target pixel. The table at the end makes the same functions callable by
 * name.
 */
#include "view/EffectOperations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "formats/core/Canvas.h"
#include "view/EffectErrors.h"
#include "view/PixelArithmetic.h"
#include "view/PixelRows.h"
#include "view/RandomInt.h"
#include "view/SpatialRoutines.h"

namespace kolbrix::view {

using formats::TBitmap;
using formats::TPicture;

namespace {

using TBitmapWork = std::function<void(TBitmap&)>;
using TSourceTargetWork = std::function<void(const TBitmap& source, TBitmap& target)>;

// The work writes straight into the picture's own bitmap, so a work that threw halfway would leave
// its partial result behind.
void InPlace(TPicture& picture, const TBitmapWork& work) {
  TBitmap& bitmap = picture.Bitmap();
  EnsureTrueColor(bitmap);
  work(bitmap);
}

// If the work throws, the final Assign is never reached and the picture keeps its old pixels;
// EnsureTrueColor too touches only the copy.
void OnCopy(TPicture& picture, const TBitmapWork& work) {
  TBitmap copy;
  copy.Assign(picture.Bitmap());
  EnsureTrueColor(copy);
  work(copy);
  picture.Bitmap().Assign(copy);
}

void SourceToTarget(TPicture& picture, const TSourceTargetWork& work) {
  TBitmap source;
  source.Assign(picture.Bitmap());
  EnsureTrueColor(source);
  TBitmap target;
  // The target starts with the source's pixels, so a work that returns early, as in Effect_Tile
  // and Effect_Sharpen, still leaves a complete picture to assign back.
  target.Assign(source);
  work(source, target);
  picture.Bitmap().Assign(target);
}

// Runs pixel(bgr) on every pixel, rows top to bottom, pixels left to right.
template <typename TPixelWork>
void ForEachPixel(TBitmap& bitmap, TPixelWork pixel) {
  const TPixelRows rows(bitmap);
  for (int y = 0; y < rows.Height(); ++y) {
    uint8_t* p = rows[y];
    for (int x = 0; x < rows.Width(); ++x, p += 3) pixel(p);
  }
}

// Writes every pixel of target from the same pixel of source.
template <typename TPixelWork>
void MapPixels(const TBitmap& source, TBitmap& target, TPixelWork pixel) {
  const TConstPixelRows from(source);
  const TPixelRows to(target);
  for (int y = 0; y < from.Height(); ++y)
    for (int x = 0; x < from.Width(); ++x) pixel(from.Pixel(x, y), to.Pixel(x, y));
}

void MapChannels(TBitmap& bitmap, const TChannelTable& table) {
  ForEachPixel(bitmap, [&table](uint8_t* p) {
    for (int c = 0; c < 3; ++c) p[c] = table.Level[p[c]];
  });
}

template <typename TLevel>
TChannelTable TableOf(TLevel level) {
  TChannelTable table;
  for (int v = 0; v < 256; ++v) table.Level[v] = level(v);
  return table;
}

}  // namespace

void Effect_Invert(TPicture& picture) {
  InPlace(picture, [](TBitmap& bitmap) { MapChannels(bitmap, TableOf([](int v) { return 255 - v; })); });
}

void Effect_AddColorNoise(TPicture& picture, int amount) {
  const uint32_t bound = RandomBound(amount);
  // Subtracting half centres the noise around zero: an amount of 20 gives offsets from -10 to 9.
  const int64_t half = bound / 2;
  OnCopy(picture, [bound, half](TBitmap& bitmap) {
    ForEachPixel(bitmap, [bound, half](uint8_t* p) {
      for (int c = 0; c < 3; ++c) p[c] = ClampChannel(p[c] + static_cast<int64_t>(RandomInt(bound)) - half);
    });
  });
}

void Effect_AddMonoNoise(TPicture& picture, int amount) {
  const uint32_t bound = RandomBound(amount);
  const int64_t half = bound / 2;
  OnCopy(picture, [bound, half](TBitmap& bitmap) {
    ForEachPixel(bitmap, [bound, half](uint8_t* p) {
      const int64_t noise = static_cast<int64_t>(RandomInt(bound)) - half;
      for (int c = 0; c < 3; ++c) p[c] = ClampChannel(p[c] + noise);
    });
  });
}

void Effect_AntiAlias(TPicture& picture) {
  InPlace(picture, [](TBitmap& bitmap) { AntiAliasRect(bitmap, 0, 0, bitmap.Width(), bitmap.Height()); });
}

void Effect_Contrast(TPicture& picture, int amount) {
  OnCopy(picture, [amount](TBitmap& bitmap) {
    MapChannels(bitmap, TableOf([amount](int v) { return ClampChannel(v + ContrastTerm(amount, v)); }));
  });
}

void Effect_GrayScale(TPicture& picture) {
  OnCopy(picture, [](TBitmap& bitmap) {
    // Pixels are stored blue, green, red, so p[2] passes red first; the level is computed before
    // the chained assignment overwrites any channel.
    ForEachPixel(bitmap, [](uint8_t* p) { p[0] = p[1] = p[2] = GrayLevel(p[2], p[1], p[0]); });
  });
}

void Effect_Lightness(TPicture& picture, int amount) {
  OnCopy(picture, [amount](TBitmap& bitmap) {
    MapChannels(bitmap, TableOf([amount](int v) { return ClampChannel(v + LightnessTerm(amount, v)); }));
  });
}

void Effect_Darkness(TPicture& picture, int amount) {
  OnCopy(picture, [amount](TBitmap& bitmap) {
    MapChannels(bitmap, TableOf([amount](int v) { return ClampChannel(v + DarknessTerm(amount, v)); }));
  });
}

void Effect_Saturation(TPicture& picture, int amount) {
  OnCopy(picture, [amount](TBitmap& bitmap) {
    ForEachPixel(bitmap, [amount](uint8_t* p) {
      // The mean is taken before the loop because the loop overwrites the channels it is made of.
      const int mean = MeanOfChannels(p[0], p[1], p[2]);
      for (int c = 0; c < 3; ++c) p[c] = SaturatedChannel(amount, p[c], mean);
    });
  });
}

void Effect_Posterize(TPicture& picture, int step) {
  if (step == 0) throw EZeroDivide();
  const TChannelTable table = TableOf([step](int v) { return ClampChannel(PosterizedLevel(v, step)); });
  SourceToTarget(picture, [&table](const TBitmap& source, TBitmap& target) {
    MapPixels(source, target, [&table](const uint8_t* from, uint8_t* to) {
      for (int c = 0; c < 3; ++c) to[c] = table.Level[from[c]];
    });
  });
}

void Effect_Solorize(TPicture& picture, int threshold) {
  SourceToTarget(picture, [threshold](const TBitmap& source, TBitmap& target) {
    MapPixels(source, target, [threshold](const uint8_t* from, uint8_t* to) {
      // The comparison is strict, so a mean equal to the threshold keeps its pixel. With threshold
      // 128, channels 200, 150, 100 have mean 150 and become 55, 105, 155.
      const bool inverted = threshold < MeanOfChannels(from[0], from[1], from[2]);
      for (int c = 0; c < 3; ++c) to[c] = static_cast<uint8_t>(inverted ? 255 - from[c] : from[c]);
    });
  });
}

void Effect_Splitlight(TPicture& picture, int passes) {
  const TChannelTable table = SplitLightTable(passes);
  OnCopy(picture, [&table](TBitmap& bitmap) { MapChannels(bitmap, table); });
}

void Effect_Sepia(TPicture& picture, int depth) {
  // In 64 bits 2 * tint cannot overflow. A depth of 20 turns a pixel of mean 100 into red 140,
  // green 120, blue 100; blue needs no clamp because a mean of bytes is itself a byte.
  const int64_t tint = std::max(depth, 0);
  OnCopy(picture, [tint](TBitmap& bitmap) {
    ForEachPixel(bitmap, [tint](uint8_t* p) {
      const int mean = MeanOfChannels(p[0], p[1], p[2]);
      p[2] = ClampChannel(mean + 2 * tint);
      p[1] = ClampChannel(mean + tint);
      p[0] = static_cast<uint8_t>(mean);
    });
  });
}

void Effect_SplitBlur(TPicture& picture, int distance) {
  OnCopy(picture, [distance](TBitmap& bitmap) { SplitBlurBitmap(bitmap, distance); });
}

void Effect_GaussianBlur(TPicture& picture, int amount) {
  OnCopy(picture, [amount](TBitmap& bitmap) { GaussianBlurBitmap(bitmap, amount); });
}

void Effect_Mosaic(TPicture& picture, int size) {
  OnCopy(picture, [size](TBitmap& bitmap) { MosaicBitmap(bitmap, size); });
}

void Effect_Emboss(TPicture& picture) {
  OnCopy(picture, [](TBitmap& bitmap) { EmbossBitmap(bitmap, TEmbossVariant::MainArea); });
}

void Effect_Trace(TPicture& picture, int intensity) {
  OnCopy(picture, [intensity](TBitmap& bitmap) { TraceBitmap(bitmap, intensity); });
}

void Effect_Tile(TPicture& picture, int count) {
  SourceToTarget(picture, [count](const TBitmap& source, TBitmap& target) {
    // The count is tested first because the divisions need it nonzero. At 100 x 60, a count of 12
    // gives 8 x 5 tiles and runs, while 13 gives a height of 4 and leaves the picture as it is.
    if (count <= 0 || source.Width() / count < 5 || source.Height() / count < 5) return;
    TBitmap tile(source.Width() / count, source.Height() / count, formats::pf24bit);
    ResampleBilinear(source, tile);
    DrawTiles(tile, target, count, count);
  });
}

void Effect_SpotLight(TPicture& picture, int amount, const formats::TRect& rect) {
  OnCopy(picture, [amount, &rect](TBitmap& bitmap) {
    // The whole picture is darkened first; the mask below then blackens whatever lies outside the
    // ellipse, so only the ellipse shows the darkened pixels.
    MapChannels(bitmap, TableOf([amount](int v) { return ClampChannel(v + DarknessTerm(amount, v)); }));
    TBitmap mask(bitmap.Width(), bitmap.Height(), formats::pf24bit);
    mask.Fill(formats::clBlack);
    formats::TCanvas& canvas = mask.Canvas();
    // With a black pen the outline of the ellipse counts as outside, since only mask bytes of 255
    // let a pixel through.
    canvas.Pen.Color = formats::clBlack;
    canvas.Brush.Color = formats::clWhite;
    canvas.Ellipse(rect);
    const TConstPixelRows lit(mask);
    const TPixelRows rows(bitmap);
    for (int y = 0; y < rows.Height(); ++y)
      for (int i = 0; i < 3 * rows.Width(); ++i)
        if (lit[y][i] != 255) rows[y][i] = 0;
  });
}

namespace {

// The sharpened bytes [begin, end) of a row whose diagonal neighbours are at byte offsets -3 and
// +3 in the rows above and below; T is wide enough for the sums of this amount.
template <typename T>
[[gnu::always_inline]] inline void SharpenSpan(const uint8_t* __restrict up, const uint8_t* __restrict row,
                                               const uint8_t* __restrict down, uint8_t* __restrict out, int64_t begin,
                                               int64_t end, T amount) {
  // The weights add up to 128, (4 * amount + 128) for the pixel less amount for each of four
  // diagonals, so the division by 128 leaves flat areas unchanged. With amount 32, a pixel of 100
  // among diagonals of 90 gives (256 * 100 - 32 * 360) / 128 = 110.
  const T centre = 4 * amount + 128;
  for (int64_t i = begin; i < end; ++i) {
    const T diagonals = T{up[i - 3]} + up[i + 3] + down[i - 3] + down[i + 3];
    const T sharpened = (centre * row[i] - amount * diagonals) / 128;
    out[i] = static_cast<uint8_t>(sharpened < 0 ? 0 : sharpened > 255 ? 255 : sharpened);
  }
}

// The compiler builds an AVX2 and a plain version of this function, and the one the processor
// supports is picked at run time; SharpenSpan is forced inline so that its loop is compiled inside
// both.
[[gnu::target_clones("avx2", "default")]] void SharpenSpan32(const uint8_t* up, const uint8_t* row, const uint8_t* down,
                                                             uint8_t* out, int64_t begin, int64_t end, int32_t amount) {
  SharpenSpan<int32_t>(up, row, down, out, begin, end, amount);
}

void SharpenSpan64(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int64_t begin, int64_t end,
                   int64_t amount) {
  SharpenSpan<int64_t>(up, row, down, out, begin, end, amount);
}

// One pixel at the left or right edge, where a missing column is the pixel's own.
void SharpenPixel(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int x, int width,
                  int64_t amount) {
  const int left = 3 * (x > 0 ? x - 1 : x), right = 3 * (x + 1 < width ? x + 1 : x);
  for (int c = 0; c < 3; ++c) {
    const int64_t diagonals = up[left + c] + up[right + c] + down[left + c] + down[right + c];
    out[3 * x + c] = ClampChannel(((4 * amount + 128) * row[3 * x + c] - amount * diagonals) / 128);
  }
}

}  // namespace

void Effect_Sharpen(TPicture& picture, int amount) {
  SourceToTarget(picture, [amount](const TBitmap& source, TBitmap& target) {
    // With amount 0 the weights reduce to 128 / 128, and target already holds the source's pixels.
    if (amount == 0) return;
    const TConstPixelRows from(source);
    const TPixelRows to(target);
    const int width = from.Width(), height = from.Height();
    // Sums stay within 32 bits for amounts up to 2^20.
    const bool narrow = amount >= -(1 << 20) && amount <= (1 << 20);
    for (int y = 0; y < height; ++y) {
      // A missing row above or below is the pixel's own row.
      const uint8_t* up = from[y > 0 ? y - 1 : y];
      const uint8_t* row = from[y];
      const uint8_t* down = from[y + 1 < height ? y + 1 : y];
      uint8_t* out = to[y];
      // The span reads 3 bytes to each side, so the first and last pixel go through SharpenPixel
      // and the span covers only those between: for width 5, bytes 3 to 11.
      SharpenPixel(up, row, down, out, 0, width, amount);
      if (width > 2) {
        if (narrow)
          SharpenSpan32(up, row, down, out, 3, 3 * int64_t{width - 1}, amount);
        else
          SharpenSpan64(up, row, down, out, 3, 3 * int64_t{width - 1}, amount);
      }
      if (width > 1) SharpenPixel(up, row, down, out, width - 1, width, amount);
    }
  });
}

void Effect_Spray(TPicture& picture, int amount) {
  const uint32_t bound = RandomBound(amount);
  OnCopy(picture, [bound](TBitmap& bitmap) {
    const TPixelRows rows(bitmap);
    const int width = rows.Width(), height = rows.Height();
    // Columns first, each from the top; a pixel may copy one that was already replaced.
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y) {
        // b sets the reach, and c and d pick a point within it: b = 3 gives offsets from -2 to 3
        // on each axis. A point outside the picture leaves the pixel as it is.
        const int64_t b = RandomInt(bound);
        const int64_t c = RandomInt(static_cast<uint32_t>(2 * b));
        const int64_t d = RandomInt(static_cast<uint32_t>(2 * b));
        const int64_t sx = x + b - c, sy = y + b - d;
        if (sx >= 0 && sx < width && sy >= 0 && sy < height)
          std::memcpy(rows.Pixel(x, y), rows.Pixel(static_cast<int>(sx), static_cast<int>(sy)), 3);
      }
  });
}

namespace {

// Truncation toward zero of a sample coordinate, refused where the desktop's would fail.
int64_t TruncateCoordinate(float value) {
  // Written as a negated comparison so that NaN, which compares false, is refused as well. The
  // limit lies just below 2^63, past which the cast would be undefined.
  if (!(std::fabs(value) < 9.2e18f)) throw EInvalidOp();
  return static_cast<int64_t>(value);
}

// Brings a truncated coordinate into 0 ... n - 1.
int64_t WrapCoordinate(int64_t i, int64_t n) {
  // The modulo of the negated value keeps the result within range: with n = 10, -1 becomes 8 and
  // -10 becomes 9, while 12 becomes 2 in the next branch.
  if (i < 0) return n - 1 - (-i) % n;
  if (i > n - 1) return i % n;
  return i;
}

// The weights of the two neighbours along one axis.
std::array<float, 2> AxisWeights(float s, int64_t i) {
  // i must be s truncated toward zero, so that both weights lie in 0 ... 1 and add up to 1: s =
  // 2.25 with i = 2 gives 0.75 and 0.25.
  if (s >= 0) {
    const float far = s - static_cast<float>(i);
    return {1 - far, far};
  }
  const float near = static_cast<float>(i) - s;
  return {near, 1 - near};
}

}  // namespace

namespace {

// SampleWrapped over any way of reaching the rows of a non-empty 24-bit source.
template <typename TRowOf>
void SampleWrappedRows(TRowOf rowOf, int64_t width, int64_t height, float sx, float sy, uint8_t* bgr) {
  const int64_t ix0 = TruncateCoordinate(sx), iy0 = TruncateCoordinate(sy);
  // The weights need the coordinates as they were before wrapping, because they measure the
  // distance from sx to its own truncated value.
  const std::array<float, 2> wx = AxisWeights(sx, ix0), wy = AxisWeights(sy, iy0);
  const int64_t ix = WrapCoordinate(ix0, width), iy = WrapCoordinate(iy0, height);
  std::array<float, 3> sum{};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      // When the second neighbour falls past the last row or column, this leads back to the first:
      // height 10, iy 9 and j 1 give 10 - 9 - 1 = 0.
      const int64_t row = iy + j < height ? iy + j : height - iy - j;
      const int64_t column = ix + i < width ? ix + i : width - ix - i;
      const uint8_t* p = rowOf(static_cast<int>(row)) + 3 * column;
      for (int c = 0; c < 3; ++c) sum[c] += wx[i] * wy[j] * p[c];
    }
  // nearbyint follows the current rounding mode, by default halves to even, so 2.5 becomes 2 and
  // 3.5 becomes 4.
  for (int c = 0; c < 3; ++c) bgr[c] = ClampChannel(static_cast<int64_t>(std::nearbyint(sum[c])));
}

}  // namespace

void SampleWrapped(const TBitmap& source, float sx, float sy, uint8_t* bgr) {
  if (source.PixelFormat() != formats::pf24bit) throw formats::EInvalidGraphic(formats::kInvalidPixelFormat);
  // An empty bitmap has no pixel to read, and a zero size would be the divisor of the modulo in
  // WrapCoordinate.
  if (source.Width() == 0 || source.Height() == 0) {
    bgr[0] = bgr[1] = bgr[2] = 0;
    return;
  }
  SampleWrappedRows([&source](int y) { return source.ScanLine(y); }, source.Width(), source.Height(), sx, sy, bgr);
}

namespace {

// Fills every target pixel, rows first, with the source sampled where samplePoint(x, y) says.
template <typename TSamplePoint>
void Distort(const TBitmap& source, TBitmap& target, TSamplePoint samplePoint) {
  const TConstPixelRows from(source);
  const TPixelRows to(target);
  const auto rowOf = [&from](int y) { return from[y]; };
  for (int y = 0; y < to.Height(); ++y)
    for (int x = 0; x < to.Width(); ++x) {
      const auto [sx, sy] = samplePoint(static_cast<float>(x), static_cast<float>(y));
      SampleWrappedRows(rowOf, from.Width(), from.Height(), sx, sy, to.Pixel(x, y));
    }
}

// A float division by zero would quietly yield infinity or NaN; the check reports it as
// EZeroDivide instead.
float Quotient(float dividend, float divisor) {
  if (divisor == 0) throw EZeroDivide();
  return dividend / divisor;
}

}  // namespace

void Effect_FishEye(TPicture& picture, int amount) {
  SourceToTarget(picture, [amount](const TBitmap& source, TBitmap& target) {
    const float cx = source.Width() / 2.0f, cy = source.Height() / 2.0f;
    const float radius = static_cast<float>(target.Width()) * static_cast<float>(amount);
    Distort(source, target, [=](float x, float y) {
      const float dx = x - cx, dy = y - cy;
      const float r = std::sqrt(dx * dx + dy * dy);
      // The centre maps to itself; further down, q / r would divide by zero.
      if (r == 0) return std::pair{cx, cy};
      // With a radius of 100, a pixel 20 from the centre samples at (1 / 0.8 - 1) * 50 = 12.5,
      // which enlarges the middle, and one at 50 samples at 50. At r equal to the radius the inner
      // difference is 0 and the outer Quotient throws.
      const float q = (Quotient(1, 1 - Quotient(r, radius)) - 1) * (radius / 2);
      return std::pair{cx + dx * q / r, cy + dy * q / r};
    });
  });
}

void Effect_Twist(TPicture& picture, int amount) {
  SourceToTarget(picture, [amount](const TBitmap& source, TBitmap& target) {
    const float cx = (source.Width() - 1) / 2.0f, cy = (source.Height() - 1) / 2.0f;
    const float pi = std::numbers::pi_v<float>;
    Distort(source, target, [=](float x, float y) {
      const float dx = x - cx, dy = y - cy;
      const float r = std::sqrt(dx * dx + dy * dy);
      if (r == 0) return std::pair{cx, cy};
      // atan covers only the right half plane, so pi is added for negative dx: dx = -1, dy = 1
      // gives -pi/4 + pi = 3pi/4. A zero dx is settled by the sign of dy without dividing.
      const float angle = dx == 0 ? (dy > 0 ? pi / 2 : -pi / 2) : std::atan(dy / dx) + (dx < 0 ? pi : 0);
      // The turn grows with the distance from the centre by r / amount radians, so a smaller
      // positive amount twists harder; pi / 2 adds the same quarter turn everywhere.
      const float theta = angle - Quotient(r, static_cast<float>(amount)) + pi / 2;
      return std::pair{cx + r * std::cos(theta), cy + r * std::sin(theta)};
    });
  });
}

namespace {

template <void (*kEffect)(TPicture&)>
void RunWithout(TPicture& picture, std::span<const int>) {
  kEffect(picture);
}

// Indexing a span is unchecked, so the caller must pass at least ArgumentCount values.
template <void (*kEffect)(TPicture&, int)>
void RunWithOne(TPicture& picture, std::span<const int> arguments) {
  kEffect(picture, arguments[0]);
}

void RunSpotLight(TPicture& picture, std::span<const int> a) {
  Effect_SpotLight(picture, a[0], formats::Rect(a[1], a[2], a[3], a[4]));
}

// Each count has to agree with its runner: RunWithOne reads arguments[0] and RunSpotLight a[0] to
// a[4].
constexpr TEffectMethod kMethods[] = {
    {"Effect_Invert", 0, RunWithout<Effect_Invert>},
    {"Effect_AddColorNoise", 1, RunWithOne<Effect_AddColorNoise>},
    {"Effect_AddMonoNoise", 1, RunWithOne<Effect_AddMonoNoise>},
    {"Effect_AntiAlias", 0, RunWithout<Effect_AntiAlias>},
    {"Effect_Contrast", 1, RunWithOne<Effect_Contrast>},
    {"Effect_FishEye", 1, RunWithOne<Effect_FishEye>},
    {"Effect_GrayScale", 0, RunWithout<Effect_GrayScale>},
    {"Effect_Lightness", 1, RunWithOne<Effect_Lightness>},
    {"Effect_Darkness", 1, RunWithOne<Effect_Darkness>},
    {"Effect_Saturation", 1, RunWithOne<Effect_Saturation>},
    {"Effect_SplitBlur", 1, RunWithOne<Effect_SplitBlur>},
    {"Effect_GaussianBlur", 1, RunWithOne<Effect_GaussianBlur>},
    {"Effect_Mosaic", 1, RunWithOne<Effect_Mosaic>},
    {"Effect_Twist", 1, RunWithOne<Effect_Twist>},
    {"Effect_Splitlight", 1, RunWithOne<Effect_Splitlight>},
    {"Effect_Tile", 1, RunWithOne<Effect_Tile>},
    {"Effect_SpotLight", 5, RunSpotLight},
    {"Effect_Trace", 1, RunWithOne<Effect_Trace>},
    {"Effect_Emboss", 0, RunWithout<Effect_Emboss>},
    {"Effect_Solorize", 1, RunWithOne<Effect_Solorize>},
    {"Effect_Posterize", 1, RunWithOne<Effect_Posterize>},
    {"Effect_Sharpen", 1, RunWithOne<Effect_Sharpen>},
    {"Effect_Spray", 1, RunWithOne<Effect_Spray>},
    {"Effect_Sepia", 1, RunWithOne<Effect_Sepia>},
};

}  // namespace

std::span<const TEffectMethod> EffectMethods() { return kMethods; }

const TEffectMethod* FindEffectMethod(std::string_view name) {
  for (const TEffectMethod& method : kMethods)
    if (method.Name == name) return &method;
  return nullptr;
}

}  // namespace kolbrix::view
