#pragma once

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

// Portable bitmaps, greymaps and pixmaps (pbm, pgm, ppm), text and raw, up to 16 bits per sample.
class TPPMGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
};

}  // namespace kolbrix::formats
