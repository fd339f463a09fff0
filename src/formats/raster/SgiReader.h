#pragma once

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// Silicon Graphics image files (sgi, rgb, rgba, bw), verbatim or run-length, one or two bytes per channel.
class TSGIGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
};

// An SGI picture's size and depth (every channel's samples together) from its header and its row
// tables, refused where a decode refuses them.
TImageFacts ReadSgiFacts(TStream& stream);

}  // namespace kolbrix::formats
