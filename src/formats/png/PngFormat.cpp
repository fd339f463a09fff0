#include "formats/png/PngFormat.h"

#include "formats/core/Bitmap.h"
#include "formats/png/PngCodec.h"
#include "formats/png/PngFacts.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {{.Extension = "png",
                                             .Description = "Portable Network Graphics",
                                             .MimeType = "image/png",
                                             .Written = true,
                                             .FirstRound = true}};

constexpr TWriterSetting kSettings[] = {
    {"png-level", 0, 9, TPNGObject::kDefaultDeflateLevel, "PNG deflate level, from none to the smallest file"}};

// The PNG image is built from a bitmap of the graphic.
void WritePng(const TGraphic& image, const std::string& fileName, const TWriteOptions& options,
              const TWriteContext& context) {
  TBitmap bitmap;
  bitmap.Assign(image);
  TPNGObject png;
  png.SetDeflateLevel(options.Value(kSettings[0]));
  png.SetThreads(context.Threads);
  png.Assign(bitmap);
  png.SaveToFile(fileName, context);
}

}  // namespace

const TWriterSetting& PngDeflateLevel() { return kSettings[0]; }

const TFormatDescriptor& PngFormat() {
  static const TFormatDescriptor format{
      .Name = "PNG",
      .Extensions = kExtensions,
      .GraphicClass = TPNGObject::ClassInfo,
      .ReadFacts = ReadPngFacts,
      .Writer = WritePng,
      .Settings = kSettings,
      .DialogCaption = " Images Portable Network Graphic (*.PNG)",
  };
  return format;
}

}  // namespace kolbrix::formats
