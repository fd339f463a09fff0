#include "formats/avif/AvifFormat.h"

#include "formats/avif/AvifGraphic.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {{.Extension = "avif", .Description = "AVIF images", .MimeType = "image/avif", .Written = true}};

void WriteAvif(const TGraphic& image, const std::string& fileName, const TWriteOptions& options) {
  TAVIFGraphic avif;
  avif.Assign(image);
  avif.SetWriteSettings({.Quality = options.JpegQuality});
  avif.SaveToFile(fileName);
}

}  // namespace

const TFormatDescriptor& AvifFormat() {
  static const TFormatDescriptor format{
      .Name = "AVIF",
      .Extensions = kExtensions,
      .GraphicClass = TAVIFGraphic::ClassInfo,
      .Write = WriteAvif,
      .DialogCaption = " Images AVIF (*.AVIF)",
      .Recent = true,
  };
  return format;
}

}  // namespace kolbrix::formats
