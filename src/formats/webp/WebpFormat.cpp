#include "formats/webp/WebpFormat.h"

#include "formats/webp/WebpGraphic.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {{"webp", "WebP images", "image/webp", true}};

constexpr TWriterSetting kSettings[] = {{"quality", 1, 100, TWebPWriteSettings{}.Quality, "WebP quality"}};

void WriteWebp(const TGraphic& image, const std::string& fileName, const TWriteOptions& options, const TWriteContext&) {
  TWebPGraphic webp;
  webp.Assign(image);
  webp.SetWriteSettings({.Quality = options.Value(kSettings[0])});
  webp.SaveToFile(fileName);
}

}  // namespace

const TFormatDescriptor& WebpFormat() {
  static const TFormatDescriptor format{
      .Name = "WebP",
      .Extensions = kExtensions,
      .GraphicClass = TWebPGraphic::ClassInfo,
      .Writer = WriteWebp,
      .Settings = kSettings,
  };
  return format;
}

}  // namespace kolbrix::formats
