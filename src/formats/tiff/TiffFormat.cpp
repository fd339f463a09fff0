/*
 * Ties the TIFF extensions, graphic class, fact reader and writer into one descriptor, built on
 * the first call and shared by later ones.
 */
#include "formats/tiff/TiffFormat.h"

#include "formats/tiff/TiffReader.h"
#include "formats/tiff/TiffWriter.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {
    {"tif", "TIFF images", "image/tiff", true},
    {"tiff", "TIFF images", "image/tiff", true},
};

// Options and context are ignored, so no write setting passed here reaches SaveGraphicAsTiff.
void WriteTiff(const TGraphic& image, const std::string& fileName, const TWriteOptions&, const TWriteContext&) {
  SaveGraphicAsTiff(fileName, image);
}

}  // namespace

const TFormatDescriptor& TiffFormat() {
  static const TFormatDescriptor format{
      .Name = "TIFF",
      .Extensions = kExtensions,
      .GraphicClass = TTIFFGraphic::ClassInfo,
      .ReadFacts = ReadTiffFacts,
      .Writer = WriteTiff,
      .DialogCaption = " Images Tagged Image Files (*.TIF)",
      .WritesBitmapsOnly = true,
  };
  return format;
}

}  // namespace kolbrix::formats
