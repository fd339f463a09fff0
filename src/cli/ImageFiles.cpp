#include "cli/ImageFiles.h"

#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "formats/tiff/TiffReader.h"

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

void LoadImageFile(const std::string& fileName, TPicture& picture, int page) {
  if (page == 0) {
    picture.LoadFromFile(fileName);
  } else {
    const TGraphicClass* graphicClass = TFileFormatsList::Instance().FindExt(ExtensionOf(fileName));
    if (graphicClass != &TTIFFGraphic::ClassInfo()) throw Exception("--page applies to TIFF files only");
    TTIFFGraphic tiff;
    tiff.SetPage(page);
    tiff.LoadFromFile(fileName);
    picture.SetGraphic(&tiff);
  }
  if (!picture.Graphic() || picture.Graphic()->Empty()) throw Exception("Image vide");
}

}  // namespace kolbrix::cli
