#include "formats/webp/WebpFormat.h"

#include "formats/webp/WebpGraphic.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {{"webp", "WebP images", true}};

void WriteWebp(const TGraphic& image, const std::string& fileName, const TWriteOptions& options) {
  TWebPGraphic webp;
  webp.Assign(image);
  webp.SetWriteSettings({.Quality = options.JpegQuality});
  webp.SaveToFile(fileName);
}

}  // namespace

const TFormatDescriptor& WebpFormat() {
  static const TFormatDescriptor format{
      .Name = "WebP",
      .Extensions = kExtensions,
      .GraphicClass = TWebPGraphic::ClassInfo,
      .Write = WriteWebp,
  };
  return format;
}

}  // namespace kolbrix::formats
