#pragma once

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// The first image's size and depth from its directory, refused as a decode refuses it.
TImageFacts ReadTiffFacts(TStream& stream);

// The TIFF reader: loads the first image of a TIFF file (strips, uncompressed, LZW or PackBits)
// into itself. The layouts it leaves aside, and pages after the first, are read through libtiff;
// what libtiff refuses too is refused with an error naming the cause.
// This class only reads: a stream receives nothing and a file save is refused; TIFF files are
// written by WriteGraphicAsTiff.
class TTIFFGraphic : public TBitmap {
 public:
  TTIFFGraphic();

  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  // The program's own reader alone: the first page, of the layouts it reads; others are refused
  // with an error naming them.
  void LoadBaseline(TStream& stream, const TReadContext& context = DefaultReadContext());
  // The page a read takes, 0 the first.
  int Page() const { return page_; }
  void SetPage(int page) { page_ = page < 0 ? 0 : page; }
  bool CanSave() const override { return false; }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream& stream, const TWriteContext& context) const override;

 private:
  int page_ = 0;
};

}  // namespace kolbrix::formats
