/*
 * Ties the HEIF file extensions to the graphic class that opens such files and to the function
 * that reads their facts.
 */
#include "formats/heif/HeifFormat.h"

#include "formats/heif/HeifGraphic.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {
    {.Extension = "heic", .Description = "HEIF images", .MimeType = "image/heif"},
    {.Extension = "heif", .Description = "HEIF images", .MimeType = "image/heif"},
};

}  // namespace

const TFormatDescriptor& HeifFormat() {
  // Built once, on the first call; later calls return a reference to the same object.
  static const TFormatDescriptor format{
      .Name = "HEIF",
      .Extensions = kExtensions,
      .GraphicClass = THEIFGraphic::ClassInfo,
      .ReadFacts = ReadHeifFacts,
      .DialogCaption = " Images HEIF (*.HEIC)",
      .Recent = true,
  };
  return format;
}

}  // namespace kolbrix::formats
