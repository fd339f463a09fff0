#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

class TPicture;

// The name of the clipboard format that carries PCX data.
inline constexpr const char* kPCXClipboardFormatName = "PCX Image";

// The PCX image the program writes: version 5, run-length, true colour in three planes, and
// 1-bit and 256-colour pictures in one plane followed by their palette block. It holds its own
// bitmap, the image to be written, and reads files back through the PCX reader.
class TPCXImage : public TGraphic {
 public:
  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  // From a bitmap: a copy with its palette; any other graphic is drawn onto the bitmap.
  void Assign(const TGraphic& source) override;
  // The picture's graphic drawn at 0,0 onto a bitmap of the picture's size.
  void Assign(const TPicture& source);
  // Only a bitmap can receive this image; anything else is refused.
  bool AssignTo(TGraphic& dest) const override;
  void AssignTo(TPicture& dest) const;

  void Draw(TCanvas& canvas, const TRect& rect) const override;
  bool GetEmpty() const override { return bitmap_.Empty(); }
  int GetHeight() const override { return bitmap_.Height(); }
  int GetWidth() const override { return bitmap_.Width(); }
  TPalette GetPalette() const override { return bitmap_.GetPalette(); }
  void SetHeight(int height) override { bitmap_.SetHeight(height); }
  void SetWidth(int width) override { bitmap_.SetWidth(width); }
  TPixelFormat PixelFormat() const { return bitmap_.PixelFormat(); }
  TBitmap& Bitmap() { return bitmap_; }
  const TBitmap& Bitmap() const { return bitmap_; }

  void SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const override;

 protected:
  void ReadClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette& palette,
                           const TReadContext& context) override;
  // Checks the header, then reads the picture into the bitmap.
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream& stream, const TWriteContext& context) const override;
  // An empty bitmap is refused before any file is made.
  void WriteFile(const std::string& fileName, const TWriteContext& context) const override;

 private:
  TBitmap bitmap_;
};

// Writes one line run-length encoded: runs of 2 to 63 equal bytes as 192 + count and the value,
// longer runs cut into runs of 63, single bytes of 192 or more as 193 and the value, others as
// they are. out has room for 2 × length bytes; returns the end of what was written.
uint8_t* EncodePCXLine(const uint8_t* line, size_t length, uint8_t* out);

}  // namespace kolbrix::formats
