#pragma once

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// How an AVIF file is written: lossy at a quality of 0 to 100, or lossless; speed 0 (smallest
// file) to 10 (fastest).
struct TAVIFWriteSettings {
  int Quality = 80;
  bool Lossless = false;
  int Speed = 6;
};

// AV1 pictures in HEIF files (AVIF) through libavif: the first picture of a file, its samples of
// 10 or 12 bits rounded to 8, transparent pixels drawn onto white. The pixels stay as stored; the
// rotation and mirror the file states are its orientation. Writing encodes the bitmap.
class TAVIFGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  const TAVIFWriteSettings& WriteSettings() const { return settings_; }
  void SetWriteSettings(const TAVIFWriteSettings& settings) { settings_ = settings; }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream& stream, const TWriteContext& context) const override;

 private:
  TAVIFWriteSettings settings_;
};

// An AVIF file's size, depth, frames, orientation and whether it embeds an ICC profile, from its
// boxes, without decoding its AV1 data.
TImageFacts ReadAvifFacts(TStream& stream);

}  // namespace kolbrix::formats
