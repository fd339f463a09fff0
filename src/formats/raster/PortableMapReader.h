#pragma once

#include <memory>

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"
#include "formats/core/RowReader.h"

namespace kolbrix::formats {

// Portable bitmaps, greymaps and pixmaps (pbm, pgm, ppm), text and raw, up to 16 bits per sample.
class TPPMGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
};

// The rows of a portable map from the top, read as the file gives them.
std::unique_ptr<TRowReader> OpenPortableMapRows(TStream& stream, const TReadContext& context);

// A portable map's size and depth (1 bit, or 8 or 16 bits a sample), from its first lines.
TImageFacts ReadPortableMapFacts(TStream& stream);

}  // namespace kolbrix::formats
