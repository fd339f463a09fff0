#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/core/Graphic.h"
#include "formats/core/ImageFacts.h"

namespace kolbrix::formats {

class TBitmap;

// A Windows icon file: one of its images, the one that best fits the wanted size, drawn through
// its mask (or its alpha channel). Saving writes the file as it was read.
class TIcon : public TGraphic {
 public:
  TIcon();
  ~TIcon() override;

  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  void Assign(const TGraphic& source) override;
  void Draw(TCanvas& canvas, const TRect& rect) const override;
  bool GetEmpty() const override;
  int GetHeight() const override;
  int GetWidth() const override;
  // Before loading: the size wanted of the file's images (the desktop's 32 x 32 by default).
  // An icon that holds an image cannot be resized.
  void SetHeight(int height) override;
  void SetWidth(int width) override;
  // The clipboard takes no icons: both raise.
  void SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const override;

 protected:
  void ReadClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette& palette,
                           const TReadContext& context) override;
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream& stream, const TWriteContext& context) const override;

 private:
  struct TImage;
  std::shared_ptr<const TImage> image_;
  int wantedWidth_;
  int wantedHeight_;
};

// The size and depth of the image an icon file opens at (the one that best fits the desktop's
// 32 x 32), from its directory and the image's own header: a PNG image's first chunk, a bitmap's
// information header.
TImageFacts ReadIconFacts(TStream& stream);

}  // namespace kolbrix::formats
