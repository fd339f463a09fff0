#pragma once

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"
#include "formats/pcx/PcxHeader.h"

namespace kolbrix::formats {

// ZSoft PCX pictures (and the same format from a word processor's screen capture): 1-bit, 16 colours
// in four planes, 256 colours and true colour in three planes. Only read: a stream receives nothing
// and a file save is refused.
class TPCXGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  bool CanSave() const override { return false; }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream&, const TWriteContext&) const override {}
};

// A PCX picture's size and depth from its header, refused where a decode refuses the header or
// finds too few bytes for the rows.
TImageFacts ReadPcxFacts(TStream& stream);

}  // namespace kolbrix::formats
