#include "formats/gif/GifFormat.h"

#include "formats/gif/GifCodec.h"
#include "formats/gif/GifReader.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {{"gif", "CompuServe images", true}};

void WriteGif(const TGraphic& image, const std::string& fileName, const TWriteOptions& options) {
  TGIFImage gif;
  gif.SetPaletteReduction(static_cast<TPaletteReduction>(options.GifReduction));
  gif.SetDitherKind(static_cast<TDitherKind>(options.GifDither));
  gif.Assign(image);
  gif.SaveToFile(fileName);
}

}  // namespace

const TFormatDescriptor& GifFormat() {
  static const TFormatDescriptor format{
      .Name = "GIF",
      .Extensions = kExtensions,
      .GraphicClass = TGIFGraphic::ClassInfo,
      .Write = WriteGif,
      .WriterClass = TGIFImage::ClassInfo,
      .WriterDescription = "GIF Image",
      .DialogCaption = " Images Compuserve Graphical (*.GIF)",
  };
  return format;
}

}  // namespace kolbrix::formats
