#pragma once

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

// Wavefront RLA run-length images (rla, rpf).
class TRLAGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
};

}  // namespace kolbrix::formats
