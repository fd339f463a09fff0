#pragma once

#include <array>
#include <cstdint>

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// The merged image of an Adobe Photoshop file: bitmap, grey, indexed, duotone (shown as grey), RGB,
// CMYK and L*a*b* modes, 8 or 16 bits per sample (16-bit samples by their high byte), raw or
// PackBits. Saving writes a BMP file through the bitmap.
class TPSDGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;

 private:
  // 256 red, then 256 green, then 256 blue values of an indexed file.
  std::array<uint8_t, 768> colorTable_{};
};

// A Photoshop file's size and depth (every channel's samples together) from its header, refused
// where a decode refuses the header or finds too few bytes for the merged image.
TImageFacts ReadPsdFacts(TStream& stream);

}  // namespace kolbrix::formats
