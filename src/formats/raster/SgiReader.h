#pragma once

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

// Silicon Graphics image files (sgi, rgb, rgba, bw), verbatim or run-length, one or two bytes per channel.
class TSGIGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
};

}  // namespace kolbrix::formats
