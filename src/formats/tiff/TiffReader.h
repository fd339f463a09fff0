#pragma once

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

// The TIFF reader: loads the first image of a TIFF file (strips, uncompressed, LZW or PackBits)
// into itself. Layouts it cannot decode faithfully are refused with an error naming them.
// Writing through this class does nothing; TIFF files are written by WriteGraphicAsTiff.
class TTIFFGraphic : public TBitmap {
 public:
  TTIFFGraphic();

  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
};

}  // namespace kolbrix::formats
