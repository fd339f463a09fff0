#pragma once

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

// HEIF and HEIC pictures (HEVC in HEIF files, as phones save photos) through libheif: the primary
// picture of a file, turned and mirrored as its transforms say, its samples of 10 or 12 bits
// rounded to 8, transparent pixels drawn onto white.
class THEIFGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  void LoadFromStream(TStream& stream) override;
  // Only reads: a stream receives nothing and a file save is refused.
  void SaveToStream(TStream& stream) const override;
  bool CanSave() const override { return false; }
};

}  // namespace kolbrix::formats
