#include "formats/codecs/IccProfiles.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <optional>

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

namespace {

struct TProfileDeleter {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using TProfile = std::unique_ptr<void, TProfileDeleter>;

struct TTransformDeleter {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using TTransform = std::unique_ptr<void, TTransformDeleter>;

TProfile OpenProfile(const std::vector<uint8_t>& profile) {
  if (profile.empty()) return nullptr;
  return TProfile(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
}

// A transform from the source profile to sRGB for pixels of the given layouts.
TTransform TransformToSrgb(const TProfile& source, cmsUInt32Number inputLayout, cmsUInt32Number outputLayout) {
  const TProfile srgb(cmsCreate_sRGBProfile());
  if (!srgb) return nullptr;
  return TTransform(cmsCreateTransform(source.get(), inputLayout, srgb.get(), outputLayout, INTENT_PERCEPTUAL, 0));
}

using TGreyLevels = std::array<uint8_t, 256>;

// The sRGB level of each of a grey profile's 256 levels. LittleCMS gives a neutral grey equal
// channels; the green one, which weighs most in what the eye sees, is taken should they differ.
std::optional<TGreyLevels> GreyLevels(const TProfile& source) {
  const TTransform transform = TransformToSrgb(source, TYPE_GRAY_8, TYPE_RGB_8);
  if (!transform) return std::nullopt;
  std::array<uint8_t, 256> levels;
  std::array<uint8_t, 3 * 256> colours;
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<uint8_t>(i);
  cmsDoTransform(transform.get(), levels.data(), colours.data(), static_cast<cmsUInt32Number>(levels.size()));
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = colours[3 * i + 1];
  return levels;
}

void ConvertGreyPixels(TBitmap& bitmap, const TGreyLevels& levels) {
  const size_t rowBytes = 3 * static_cast<size_t>(bitmap.Width());
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (size_t i = 0; i < rowBytes; ++i) row[i] = levels[row[i]];
  }
}

// The opacity of 32-bit pixels is left as it is.
void ConvertRgbPixels(TBitmap& bitmap, const TProfile& source) {
  const cmsUInt32Number layout = bitmap.PixelFormat() == pf32bit ? TYPE_BGRA_8 : TYPE_BGR_8;
  const TTransform transform = TransformToSrgb(source, layout, layout);
  if (!transform) return;
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(bitmap.Width()));
  }
}

}  // namespace

void ConvertToSrgb(TBitmap& bitmap, const std::vector<uint8_t>& profile) {
  if (bitmap.Empty() || profile.empty()) return;
  if (IsIndexed(bitmap.PixelFormat())) {
    TPalette palette = bitmap.GetPalette();
    if (palette.empty()) return;
    ConvertToSrgb(palette, profile);
    bitmap.SetPalette(palette);
    return;
  }
  if (bitmap.PixelFormat() != pf24bit && bitmap.PixelFormat() != pf32bit) return;
  const TProfile source = OpenProfile(profile);
  if (!source) return;
  if (cmsGetColorSpace(source.get()) == cmsSigRgbData) {
    ConvertRgbPixels(bitmap, source);
  } else if (cmsGetColorSpace(source.get()) == cmsSigGrayData && bitmap.PixelFormat() == pf24bit) {
    if (const std::optional<TGreyLevels> levels = GreyLevels(source)) ConvertGreyPixels(bitmap, *levels);
  }
}

void ConvertToSrgb(std::vector<TPaletteEntry>& palette, const std::vector<uint8_t>& profile) {
  if (palette.empty()) return;
  const TProfile source = OpenProfile(profile);
  if (!source) return;
  if (cmsGetColorSpace(source.get()) == cmsSigGrayData) {
    const std::optional<TGreyLevels> levels = GreyLevels(source);
    if (!levels) return;
    for (TPaletteEntry& entry : palette)
      entry = {(*levels)[entry.peRed], (*levels)[entry.peGreen], (*levels)[entry.peBlue], entry.peFlags};
    return;
  }
  if (cmsGetColorSpace(source.get()) != cmsSigRgbData) return;
  // Entries hold red, green, blue and a flag byte, which the transform leaves alone.
  static_assert(sizeof(TPaletteEntry) == 4);
  const TTransform transform = TransformToSrgb(source, TYPE_RGBA_8, TYPE_RGBA_8);
  if (transform)
    cmsDoTransform(transform.get(), palette.data(), palette.data(), static_cast<cmsUInt32Number>(palette.size()));
}

namespace {

// The grid's nodes lie at every 17th level of each ink, 0 and 255 included: 65,536 nodes, whose
// colours fit in a processor core's second-level cache.
constexpr int kInkStep = 17;
constexpr int kInkLevels = 255 / kInkStep + 1;
constexpr size_t kCyanStride = 3, kMagentaStride = kCyanStride * kInkLevels;
constexpr size_t kYellowStride = kMagentaStride * kInkLevels, kBlackStride = kYellowStride * kInkLevels;
constexpr size_t kInkNodes = size_t{kInkLevels} * kInkLevels * kInkLevels * kInkLevels;

}  // namespace

TInkConverter::TInkConverter(const std::vector<uint8_t>& profile, const TInkLayout& layout) : layout_(layout) {
  if (layout.BytesPerSample != 1 && layout.BytesPerSample != 2) return;
  const TProfile source = OpenProfile(profile);
  if (!source || cmsGetColorSpace(source.get()) != cmsSigCmykData) return;
  const TTransform transform = TransformToSrgb(source, TYPE_CMYK_8, TYPE_BGR_16);
  if (!transform) return;
  std::vector<uint8_t> nodes(4 * kInkNodes);
  uint8_t* node = nodes.data();
  for (int black = 0; black < kInkLevels; ++black)
    for (int yellow = 0; yellow < kInkLevels; ++yellow)
      for (int magenta = 0; magenta < kInkLevels; ++magenta)
        for (int cyan = 0; cyan < kInkLevels; ++cyan, node += 4) {
          node[0] = static_cast<uint8_t>(cyan * kInkStep), node[1] = static_cast<uint8_t>(magenta * kInkStep);
          node[2] = static_cast<uint8_t>(yellow * kInkStep), node[3] = static_cast<uint8_t>(black * kInkStep);
        }
  grid_.resize(3 * kInkNodes);
  cmsDoTransform(transform.get(), nodes.data(), grid_.data(), static_cast<cmsUInt32Number>(kInkNodes));
}

uint8_t TInkConverter::Ink(const uint8_t* pixel, int index) const {
  const uint8_t flip = layout_.Inverted ? 255 : 0;
  if (layout_.BytesPerSample == 1) return pixel[index] ^ flip;
  const uint8_t* sample = pixel + 2 * index;
  const uint32_t value = layout_.BigEndian ? sample[0] << 8 | sample[1] : sample[1] << 8 | sample[0];
  return static_cast<uint8_t>((value * 255 + 32767) / 65535) ^ flip;
}

// Tetrahedral interpolation in cyan, magenta and yellow on the two black levels of the grid
// around the pixel's, then linear between those two. The tetrahedron is the one whose corners
// step the inks in the order of their fractions, the largest first; it is chosen without branches,
// which the fractions of a photograph's pixels would mispredict half the time.
void TInkConverter::Interpolate(const uint8_t* inks, uint8_t* bgr) const {
  int index[4], fraction[4];
  for (int i = 0; i < 4; ++i) {
    index[i] = std::min(inks[i] / kInkStep, kInkLevels - 2);
    fraction[i] = inks[i] - index[i] * kInkStep;
  }
  const int cyan = fraction[0], magenta = fraction[1], yellow = fraction[2];
  // By the comparisons cyan >= magenta, magenta >= yellow, cyan >= yellow (two of the eight cannot
  // be): the stride of the first step, and of the first two.
  constexpr size_t kC = kCyanStride, kM = kMagentaStride, kY = kYellowStride;
  static constexpr size_t kFirst[8] = {kY, kY, kM, kC, kC, kC, kM, kC};
  static constexpr size_t kFirstTwo[8] = {kY + kM, kY + kC, kM + kY, kC + kM, kC + kM, kC + kY, kM + kC, kC + kM};
  const int order = (cyan >= magenta) | (magenta >= yellow) << 1 | (cyan >= yellow) << 2;
  const size_t first = kFirst[order], second = kFirstTwo[order], third = kC + kM + kY;
  const int largest = std::max({cyan, magenta, yellow}), smallest = std::min({cyan, magenta, yellow});
  const int middle = cyan + magenta + yellow - largest - smallest;
  const uint32_t weights[4] = {static_cast<uint32_t>(kInkStep - largest), static_cast<uint32_t>(largest - middle),
                               static_cast<uint32_t>(middle - smallest), static_cast<uint32_t>(smallest)};
  const uint16_t* base =
      &grid_[index[0] * kCyanStride + index[1] * kMagentaStride + index[2] * kYellowStride + index[3] * kBlackStride];
  uint32_t sums[3] = {0, 0, 0};
  // A black level on a node of the grid, no black at all among them, needs no second level.
  for (int level = 0; level < (fraction[3] == 0 ? 1 : 2); ++level) {
    const uint16_t* node = base + level * kBlackStride;
    const uint32_t blackWeight = level == 0 ? kInkStep - fraction[3] : fraction[3];
    for (int c = 0; c < 3; ++c)
      sums[c] += blackWeight * (weights[0] * node[c] + weights[1] * node[first + c] + weights[2] * node[second + c] +
                                weights[3] * node[third + c]);
  }
  // Two weights of 17 in all, and 16 bits for 8.
  constexpr uint32_t kScale = kInkStep * kInkStep * 257;
  for (int c = 0; c < 3; ++c) bgr[c] = static_cast<uint8_t>((sums[c] + kScale / 2) / kScale);
}

void TInkConverter::ToBgr(const uint8_t* inks, uint8_t* bgr, size_t count) const {
  const size_t pixelBytes = static_cast<size_t>(4 + layout_.ExtraSamples) * layout_.BytesPerSample;
  if (layout_.BytesPerSample == 1 && !layout_.Inverted) {
    for (size_t i = 0; i < count; ++i, inks += pixelBytes, bgr += 3) Interpolate(inks, bgr);
    return;
  }
  for (size_t i = 0; i < count; ++i, inks += pixelBytes, bgr += 3) {
    const uint8_t pixel[4] = {Ink(inks, 0), Ink(inks, 1), Ink(inks, 2), Ink(inks, 3)};
    Interpolate(pixel, bgr);
  }
}

}  // namespace kolbrix::formats
