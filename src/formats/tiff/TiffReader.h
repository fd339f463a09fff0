#pragma once

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// The first image's size and depth from its directory, refused as a decode refuses it.
TImageFacts ReadTiffFacts(TStream& stream);

// The TIFF reader: loads the first image of a TIFF file (strips, uncompressed, LZW or PackBits)
// into itself. Layouts it cannot decode faithfully are refused with an error naming them.
// This class only reads: a stream receives nothing and a file save is refused; TIFF files are
// written by WriteGraphicAsTiff.
class TTIFFGraphic : public TBitmap {
 public:
  TTIFFGraphic();

  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  bool CanSave() const override { return false; }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream& stream, const TWriteContext& context) const override;
};

}  // namespace kolbrix::formats
