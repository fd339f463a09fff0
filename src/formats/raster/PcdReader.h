#pragma once

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

// The 768 × 512 Base image of a Kodak Photo CD image pack, turned as its orientation byte says.
// Only read: a stream receives nothing and a file save is refused.
class TPCDGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream&) const override {}
  bool CanSave() const override { return false; }
};

}  // namespace kolbrix::formats
