#pragma once

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// JPEG XL pictures through libjxl: the first frame of a file, its samples rounded to 8 bits,
// transparent pixels drawn onto white. The pixels stay as stored; the orientation the file states
// is its orientation.
class TJXLGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  // Only reads: a stream receives nothing and a file save is refused.
  bool CanSave() const override { return false; }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream& stream, const TWriteContext& context) const override;
};

// A JPEG XL file's size, depth, orientation and whether it embeds an ICC profile from its header,
// and an animation's frames from their headers, without decoding pixels.
TImageFacts ReadJxlFacts(TStream& stream);

}  // namespace kolbrix::formats
