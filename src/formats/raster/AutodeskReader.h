#pragma once

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

// First-generation Autodesk Animator pictures (pic, cel): a 64-level palette and raw rows.
class TAutodeskGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
};

}  // namespace kolbrix::formats
