/*
 * Describes the Targa format to the program in one table that joins its extensions, the class and
 * size query that read it, and a writer that copies the given picture into a Targa one and saves
 * that.
 */
#include "formats/targa/TargaFormat.h"

#include "formats/targa/TargaCodec.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {
    {"tga", "Truevision images", "image/x-tga", true}, {"win", "Truevision images", "image/x-tga"},
    {"vst", "Truevision images", "image/x-tga"},       {"vda", "Truevision images", "image/x-tga"},
    {"icb", "Truevision images", "image/x-tga"},
};

void WriteTarga(const TGraphic& image, const std::string& fileName, const TWriteOptions&,
                const TWriteContext& context) {
  TTargaGraphic targa;
  targa.Assign(image);
  targa.SaveToFile(fileName, context);
}

}  // namespace

const TFormatDescriptor& TargaFormat() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const TFormatDescriptor format{
      .Name = "Targa",
      .Extensions = kExtensions,
      .GraphicClass = TTargaGraphic::ClassInfo,
      .ReadFacts = ReadTargaFacts,
      .Writer = WriteTarga,
      .DialogCaption = " Images Truevision (*.TGA)",
  };
  return format;
}

}  // namespace kolbrix::formats
