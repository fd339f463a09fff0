#pragma once

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// Wavefront RLA run-length images (rla, rpf).
class TRLAGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
};

// An RLA picture's size and depth (its colour and matte channels) from its header and its row
// table, each row checked as a decode checks it.
TImageFacts ReadRlaFacts(TStream& stream);

}  // namespace kolbrix::formats
