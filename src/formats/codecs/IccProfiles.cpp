#include "formats/codecs/IccProfiles.h"

#include <lcms2.h>

#include <memory>

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

namespace {

struct TProfileDeleter {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TTransformDeleter {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using TTransform = std::unique_ptr<void, TTransformDeleter>;

// A transform from the profile's RGB to sRGB for pixels of the given layout; none when the
// profile is absent, unreadable or not an RGB one.
TTransform TransformToSrgb(const std::vector<uint8_t>& profile, cmsUInt32Number layout) {
  if (profile.empty()) return nullptr;
  const std::unique_ptr<void, TProfileDeleter> source(
      cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
  if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData) return nullptr;
  const std::unique_ptr<void, TProfileDeleter> srgb(cmsCreate_sRGBProfile());
  if (!srgb) return nullptr;
  return TTransform(cmsCreateTransform(source.get(), layout, srgb.get(), layout, INTENT_PERCEPTUAL, 0));
}

}  // namespace

void ConvertToSrgb(TBitmap& bitmap, const std::vector<uint8_t>& profile) {
  if (bitmap.Empty() || bitmap.PixelFormat() != pf24bit) return;
  const TTransform transform = TransformToSrgb(profile, TYPE_BGR_8);
  if (!transform) return;
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(bitmap.Width()));
  }
}

void ConvertToSrgb(std::vector<TPaletteEntry>& palette, const std::vector<uint8_t>& profile) {
  if (palette.empty()) return;
  // Entries hold red, green, blue and a flag byte, which the transform leaves alone.
  static_assert(sizeof(TPaletteEntry) == 4);
  const TTransform transform = TransformToSrgb(profile, TYPE_RGBA_8);
  if (transform)
    cmsDoTransform(transform.get(), palette.data(), palette.data(), static_cast<cmsUInt32Number>(palette.size()));
}

}  // namespace kolbrix::formats
