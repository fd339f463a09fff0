#pragma once

#include <string>

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// Dr. Halo CUT images (cut). The colours come from the palette file of the same name with the
// extension ".pal" when there is one; without it the image is grey.
class TCUTGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

 protected:
  // Remembers the palette file that belongs to fileName, then loads.
  void ReadFile(const std::string& fileName, const TReadContext& context) override;
  // Uses the palette file remembered by the last LoadFromFile, if any.
  void ReadStream(TStream& stream, const TReadContext& context) override;

 private:
  std::string paletteFileName_;
};

// A CUT picture's size from its header, refused as a decode refuses rows the file cannot hold. Its
// colours, from the palette file beside it or grey, are 8-bit indices either way.
TImageFacts ReadCutFacts(TStream& stream);

}  // namespace kolbrix::formats
