#include "cli/ImageFiles.h"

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

namespace {

std::string ContentWarning(const std::string& contentExtension, const std::string& fileName) {
  const TFormatDescriptor* format = FindFileFormat(contentExtension);
  if (!format) return "";
  return FormatText(Tr("read as %1$s: the content does not match the extension .%2$s"),
                    std::string(format->Name).c_str(), ExtensionOf(fileName).c_str());
}

TFileFacts FactsOf(const TFormatDescriptor& format, const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  return {std::string(format.Name), format.ReadFacts(stream)};
}

}  // namespace

std::unique_ptr<TBitmap> PixelsOf(const TGraphic& graphic) {
  auto bitmap = std::make_unique<TBitmap>();
  if (const auto* source = dynamic_cast<const TBitmap*>(&graphic)) {
    bitmap->Assign(*source);
  } else if (!graphic.AssignTo(*bitmap)) {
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
    tiff.SetPage(page);
    tiff.LoadFromFile(fileName, context);
    picture.SetGraphic(&tiff);
  }
  if (!picture.Graphic() || picture.Graphic()->Empty()) throw Exception("Image vide");
}

std::string ContentWarning(const TPicture& picture, const std::string& fileName) {
  return ContentWarning(picture.ContentExtension(), fileName);
}

TFileFacts ReadFileFacts(const std::string& fileName, std::string& warning) {
  const TFormatDescriptor* format = FindFileFormat(ExtensionOf(fileName));
  if (format && format->ReadFacts) {
    try {
      return FactsOf(*format, fileName);
    } catch (const Exception&) {
      const std::string content = ExtensionOfFileContent(fileName);
      const TFormatDescriptor* contentFormat = FindFileFormat(content);
      if (!contentFormat || contentFormat == format) throw;
      if (contentFormat->ReadFacts) {
        warning = ContentWarning(content, fileName);
        return FactsOf(*contentFormat, fileName);
      }
    }
  }
  // Only a decode tells: the facts of the pixels it gives.
  TPicture picture;
  LoadImageFile(fileName, picture, DefaultReadContext());
  warning = ContentWarning(picture, fileName);
  if (!picture.ContentExtension().empty()) format = FindFileFormat(picture.ContentExtension());
  const TGraphic& graphic = *picture.Graphic();
  const std::unique_ptr<TBitmap> pixels = PixelsOf(graphic);
  return {std::string(format ? format->Name : graphic.ClassName()),
          {.Width = picture.Width(),
           .Height = picture.Height(),
           .BitsPerPixel = BitsOfPixelFormat(pixels->PixelFormat()),
           .Orientation = graphic.Orientation()}};
}

}  // namespace kolbrix::cli
