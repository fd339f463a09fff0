/*
 * Ties the ico extension to the class that opens icons and the function that reads their facts.
 */
#include "formats/icon/IconFormat.h"

#include "formats/icon/IconGraphic.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {
    {.Extension = "ico", .Description = "Icônes", .MimeType = "image/vnd.microsoft.icon", .FirstRound = true}};

}  // namespace

const TFormatDescriptor& IconFormat() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const TFormatDescriptor format{
      .Name = "ICO",
      .Extensions = kExtensions,
      .GraphicClass = TIcon::ClassInfo,
      .ReadFacts = ReadIconFacts,
      .KeepsItsTransparency = true,
  };
  return format;
}

}  // namespace kolbrix::formats
