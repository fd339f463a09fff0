#pragma once

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// The 768 × 512 Base image of a Kodak Photo CD image pack, turned as its orientation byte says.
// Only read: a stream receives nothing and a file save is refused.
class TPCDGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  bool CanSave() const override { return false; }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream&, const TWriteContext&) const override {}
};

// The size of the Base image a Photo CD opens at, turned as its orientation byte says, from an
// image pack that holds the whole Base image.
TImageFacts ReadPcdFacts(TStream& stream);

}  // namespace kolbrix::formats
