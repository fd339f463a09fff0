#pragma once

#include <cstdint>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// The first frame's size and the count of frames, from the blocks of the file without decoding
// their data.
TImageFacts ReadGifFacts(TStream& stream);

// Opens GIF files: the first image of the file becomes an 8-bit bitmap with the file's colours.
// Animation, transparency, the logical screen and the image position are not kept; saving writes
// a BMP file through the bitmap base.
class TGIFGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;

 private:
  void DecodeRows(const std::vector<uint8_t>& packed, int minimumCodeSize, bool interlaced);
};

}  // namespace kolbrix::formats
