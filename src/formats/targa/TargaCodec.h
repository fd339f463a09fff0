#pragma once

#include <memory>
#include <string>

#include "formats/core/Bitmap.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

// What a 1- or 4-bit picture saved as Targa asks the write context's TargaConvertQuestion.
inline constexpr const char* kTargaConvertQuestion =
    "Targa image: 1 or 4 bit color depth not allowed. Convert to 256 colors?";

// Truevision TGA pictures: colour-mapped, true-colour and grey, plain or run-length, read from
// and written to the 18-byte-header layout without footer. Saving writes run-length data.
class TTargaGraphic : public TBitmap {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  // The image ID text read from a file, written back when saving.
  const std::string& ImageID() const { return imageId_; }
  void SetImageID(const std::string& text) { imageId_ = text; }

 protected:
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream& stream, const TWriteContext& context) const override;
  // A cancelled depth conversion leaves the file as it was.
  void WriteFile(const std::string& fileName, const TWriteContext& context) const override;

 private:
  // The picture in a depth Targa stores, or none when there is nothing to write.
  std::unique_ptr<TBitmap> SavableImage(const TWriteContext& context) const;
  void WriteImage(TStream& stream, const TBitmap& image) const;

  std::string imageId_;
};

// A Targa picture's size and depth from its header, refused where a decode refuses the header or
// finds too few bytes for the pixels.
TImageFacts ReadTargaFacts(TStream& stream);

}  // namespace kolbrix::formats
