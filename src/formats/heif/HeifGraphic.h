#pragma once

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// HEIF and HEIC pictures (HEVC in HEIF files, as phones save photos) through libheif: the primary
// picture of a file, turned and mirrored as its transforms say, its samples of 10 or 12 bits
// rounded to 8, transparent pixels drawn onto white.
class THEIFGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  // Only reads: a stream receives nothing and a file save is refused.
  bool CanSave() const override { return false; }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream& stream, const TWriteContext& context) const override;
};

// A HEIF file's size and depth as its primary picture shows, its pictures and whether it embeds an
// ICC profile, from its boxes, without decoding.
TImageFacts ReadHeifFacts(TStream& stream);

}  // namespace kolbrix::formats
