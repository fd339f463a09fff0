#include "formats/png/PngFormat.h"

#include "formats/core/Bitmap.h"
#include "formats/png/PngCodec.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {
    {.Extension = "png", .Description = "Portable Network Graphics", .Written = true, .FirstRound = true}};

// The PNG image is built from a bitmap of the graphic.
void WritePng(const TGraphic& image, const std::string& fileName, const TWriteOptions& options) {
  TBitmap bitmap;
  bitmap.Assign(image);
  TPNGObject png;
  png.SetDeflateLevel(options.PngDeflateLevel);
  png.Assign(bitmap);
  png.SaveToFile(fileName);
}

}  // namespace

const TFormatDescriptor& PngFormat() {
  static const TFormatDescriptor format{
      .Name = "PNG",
      .Extensions = kExtensions,
      .GraphicClass = TPNGObject::ClassInfo,
      .Write = WritePng,
      .DialogCaption = " Images Portable Network Graphic (*.PNG)",
  };
  return format;
}

}  // namespace kolbrix::formats
