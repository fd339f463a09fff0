/*
 * Builds the one descriptor that ties the jxl extension to its graphic class and to the function
 * that reads a file's facts. It sets no writer, matching a graphic that cannot save.
 */
#include "formats/jxl/JxlFormat.h"

#include "formats/jxl/JxlGraphic.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {
    {.Extension = "jxl", .Description = "JPEG XL images", .MimeType = "image/jxl"}};

}  // namespace

const TFormatDescriptor& JxlFormat() {
  static const TFormatDescriptor format{
      .Name = "JPEG XL",
      .Extensions = kExtensions,
      .GraphicClass = TJXLGraphic::ClassInfo,
      .ReadFacts = ReadJxlFacts,
      .DialogCaption = " Images JPEG XL (*.JXL)",
      .Recent = true,
  };
  return format;
}

}  // namespace kolbrix::formats
