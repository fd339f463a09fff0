/*
 * Loads image files and gives their pixels or their facts to the rest of the tool. LoadImageFile
 * either fills the picture with a graphic that is not empty or throws, so its callers use
 * picture.Graphic() without a null test. ReadFileFacts decodes a file only when its header does
 * not settle the matter.
 */
#include "cli/ImageFiles.h"

#include "formats/FileFacts.h"
#include "formats/FormatRegistration.h"
#include "formats/core/Canvas.h"
#include "formats/core/ContentSignatures.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Streams.h"
#include "formats/core/Translation.h"
#include "formats/tiff/TiffReader.h"

namespace kolbrix::cli {

using namespace formats;

std::unique_ptr<TBitmap> PixelsOf(const TGraphic& graphic) {
  auto bitmap = std::make_unique<TBitmap>();
  if (const auto* source = dynamic_cast<const TBitmap*>(&graphic)) {
    bitmap->Assign(*source);
  } else if (!graphic.AssignTo(*bitmap)) {
    // The last resort, for a graphic that is no bitmap and whose AssignTo returned false.
    DrawOntoWhite(graphic, *bitmap);
  }
  return bitmap;
}

void LoadImageFile(const std::string& fileName, TPicture& picture, const TReadContext& context, int page) {
  if (page == 0) {
    picture.LoadFromFile(fileName, context);
  } else {
    const TGraphicClass* graphicClass = TFileFormatsList::Instance().FindExt(ExtensionOf(fileName));
    if (graphicClass != &TTIFFGraphic::ClassInfo()) throw Exception(Tr("--page applies to TIFF files only"));
    TTIFFGraphic tiff;
    // The page has to be chosen before the load, which reads it.
    tiff.SetPage(page);
    tiff.LoadFromFile(fileName, context);
    picture.SetGraphic(&tiff);
  }
  if (!picture.Graphic() || picture.Graphic()->Empty()) throw Exception("Image vide");
}

std::string ContentWarning(const TPicture& picture, const std::string& fileName) {
  // The qualified name is needed: ContentWarning alone would find this namespace's function, which
  // takes a picture.
  return formats::ContentWarning(picture.ContentExtension(), fileName);
}

TFileFacts ReadFileFacts(const std::string& fileName, std::string& warning) {
  if (std::optional<TFileFacts> facts = ReadHeaderFacts(fileName, warning)) return *facts;
  // Only a decode tells: the facts of the pixels it gives.
  TPicture picture;
  LoadImageFile(fileName, picture, DefaultReadContext());
  warning = ContentWarning(picture, fileName);
  // The format found in the content goes before the extension, so a JPEG named .png is reported as
  // JPEG.
  const TFormatDescriptor* format =
      FindFileFormat(picture.ContentExtension().empty() ? ExtensionOf(fileName) : picture.ContentExtension());
  const TGraphic& graphic = *picture.Graphic();
  const std::unique_ptr<TBitmap> pixels = PixelsOf(graphic);
  // The bits are those of the converted bitmap, not necessarily those stored in the file.
  return {std::string(format ? format->Name : graphic.ClassName()),
          {.Width = picture.Width(),
           .Height = picture.Height(),
           .BitsPerPixel = BitsOfPixelFormat(pixels->PixelFormat()),
           .Orientation = graphic.Orientation()}};
}

}  // namespace kolbrix::cli
