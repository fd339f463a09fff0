#pragma once

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// First-generation Autodesk Animator pictures (pic, cel): a 64-level palette and raw rows.
class TAutodeskGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
};

// An Autodesk picture's size from its header, refused as a decode refuses a file too short for it.
TImageFacts ReadAutodeskFacts(TStream& stream);

}  // namespace kolbrix::formats
