#include "formats/codecs/IccProfiles.h"

#include <lcms2.h>

#include <array>
#include <bit>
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

void ConvertRgbPixels(TBitmap& bitmap, const TProfile& source) {
  const TTransform transform = TransformToSrgb(source, TYPE_BGR_8, TYPE_BGR_8);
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
  if (bitmap.PixelFormat() != pf24bit) return;
  const TProfile source = OpenProfile(profile);
  if (!source) return;
  if (cmsGetColorSpace(source.get()) == cmsSigRgbData) {
    ConvertRgbPixels(bitmap, source);
  } else if (cmsGetColorSpace(source.get()) == cmsSigGrayData) {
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

TInkConverter::TInkConverter(const std::vector<uint8_t>& profile, const TInkLayout& layout) {
  const TProfile source = OpenProfile(profile);
  if (!source || cmsGetColorSpace(source.get()) != cmsSigCmykData) return;
  if (layout.BytesPerSample != 1 && layout.BytesPerSample != 2) return;
  const bool swapBytes = layout.BytesPerSample == 2 && layout.BigEndian != (std::endian::native == std::endian::big);
  const cmsUInt32Number inks = COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) |
                               BYTES_SH(static_cast<cmsUInt32Number>(layout.BytesPerSample)) |
                               EXTRA_SH(static_cast<cmsUInt32Number>(layout.ExtraSamples)) |
                               FLAVOR_SH(layout.Inverted ? 1 : 0) | ENDIAN16_SH(swapBytes ? 1 : 0);
  transform_.reset(TransformToSrgb(source, inks, TYPE_BGR_8).release());
}

void TInkConverter::TDeleter::operator()(void* transform) const { cmsDeleteTransform(transform); }

void TInkConverter::ToBgr(const uint8_t* inks, uint8_t* bgr, size_t count) const {
  cmsDoTransform(transform_.get(), inks, bgr, static_cast<cmsUInt32Number>(count));
}

}  // namespace kolbrix::formats
