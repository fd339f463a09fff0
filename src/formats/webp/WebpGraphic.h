#pragma once

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// How a WebP file is written: lossy at a quality of 0 to 100, or lossless; effort 0 (fastest) to
// 6 (smallest file).
struct TWebPWriteSettings {
  int Quality = 80;
  bool Lossless = false;
  int Effort = 4;
};

// WebP pictures through libwebp: still files, and the first picture of an animated one on its
// canvas. Transparent pixels come out white; the orientation is that of the file's EXIF chunk.
// Writing encodes the bitmap as a still WebP file.
class TWebPGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  const TWebPWriteSettings& WriteSettings() const { return settings_; }
  void SetWriteSettings(const TWebPWriteSettings& settings) { settings_ = settings; }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream& stream, const TWriteContext& context) const override;

 private:
  TWebPWriteSettings settings_;
};

// A WebP file's size, whether it has opacity (32 bits a pixel) or not (24), and its frames, from its
// chunks, without decoding.
TImageFacts ReadWebpFacts(TStream& stream);

}  // namespace kolbrix::formats
