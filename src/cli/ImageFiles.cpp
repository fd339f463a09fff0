#include "cli/ImageFiles.h"

#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"

namespace kolbrix::cli {

using namespace formats;

std::unique_ptr<TBitmap> PixelsOf(const TGraphic& graphic) {
  auto bitmap = std::make_unique<TBitmap>();
  if (const auto* source = dynamic_cast<const TBitmap*>(&graphic)) {
    bitmap->Assign(*source);
  } else if (!graphic.AssignTo(*bitmap)) {
    DrawOntoWhite(graphic, *bitmap);
  }
  return bitmap;
}

void LoadImageFile(const std::string& fileName, TPicture& picture) {
  picture.LoadFromFile(fileName);
  if (!picture.Graphic() || picture.Graphic()->Empty()) throw Exception("Image vide");
}

}  // namespace kolbrix::cli
