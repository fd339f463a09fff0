/*
 * Owns one graphic and replaces it through Adopt, which ties the graphic's events to the picture
 * and reports the change. Loading builds the new graphic completely before adopting it, so a load
 * that fails leaves the present one in place. A file is read by the class its extension names and,
 * if that refuses, by the class its content shows.
 */
#include "formats/core/Picture.h"

#include <exception>

#include "formats/core/Bitmap.h"
#include "formats/core/ContentSignatures.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"

namespace kolbrix::formats {

TPicture::~TPicture() = default;

void TPicture::Adopt(std::unique_ptr<TGraphic> graphic, std::string contentExtension) {
  graphic_ = std::move(graphic);
  contentExtension_ = std::move(contentExtension);
  if (graphic_) {
    // The handler holds this picture's address, so the graphic must not go on reporting changes
    // once the picture is gone.
    graphic_->OnChange = [this](TGraphic&) { Changed(); };
    graphic_->OnProgress = OnProgress;
  }
  Changed();
}

void TPicture::Changed() {
  if (OnChange) OnChange(*this);
}

// The clone is made before Adopt drops the old graphic, so value may be the picture's own graphic.
// Null empties the picture.
void TPicture::SetGraphic(const TGraphic* value) { Adopt(value ? value->Clone() : nullptr); }

// A graphic of another class is not converted but replaced by an empty bitmap, which also raises
// OnChange. The reference holds until the graphic is next replaced.
TBitmap& TPicture::Bitmap() {
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get())) return *bitmap;
  Adopt(std::make_unique<TBitmap>());
  return static_cast<TBitmap&>(*graphic_);
}

int TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }
int TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

std::unique_ptr<TGraphic> TPicture::ReadFile(const TGraphicClass& graphicClass, const std::string& fileName,
                                             const TReadContext& context) const {
  std::unique_ptr<TGraphic> graphic = graphicClass.Create();
  // Set before loading, since Adopt would connect it only after the read is over.
  graphic->OnProgress = OnProgress;
  graphic->LoadFromFile(fileName, context);
  return graphic;
}

void TPicture::LoadFromFile(const std::string& fileName, const TReadContext& context) {
  const std::string extension = ExtensionOf(fileName);
  const TFileFormatsList& registry = TFileFormatsList::Instance();
  const TGraphicClass* graphicClass = registry.FindExt(extension);
  if (!graphicClass || !graphicClass->Create)
    throw EInvalidGraphic(FormatText("Extension de fichier image inconnue (.%s)", extension.c_str()));
  std::unique_ptr<TGraphic> graphic;
  std::string contentExtension;
  try {
    graphic = ReadFile(*graphicClass, fileName, context);
  } catch (const Exception&) {
    // A file whose name lies opens as what its content is; when the content shows no other
    // format, or that format's reader refuses it too, the refusal of the named one stands.
    const std::exception_ptr refusal = std::current_exception();
    // PNG data named photo.jpg, for example, is refused by the jpg class and then tried with the
    // class registered for what the content shows.
    contentExtension = ExtensionOfFileContent(fileName);
    const TGraphicClass* contentClass = contentExtension.empty() ? nullptr : registry.FindExt(contentExtension);
    // The class that has just refused the file is not tried again; throw passes on its exception.
    if (!contentClass || contentClass == graphicClass || !contentClass->Create) throw;
    try {
      graphic = ReadFile(*contentClass, fileName, context);
    } catch (const Exception&) {
      // A plain throw here would raise the second reader's exception, so the first was kept in
      // refusal.
      std::rethrow_exception(refusal);
    }
  }
  // contentExtension is still empty here when the class named by the extension read the file.
  Adopt(std::move(graphic), std::move(contentExtension));
}

void TPicture::SaveToFile(const std::string& fileName, const TWriteContext& context) const {
  // An empty picture writes no file and raises nothing.
  if (graphic_) graphic_->SaveToFile(fileName, context);
}

void TPicture::Assign(const TPicture& source) {
  // Assigning a picture to itself would only clone its graphic and report a change.
  if (&source != this) SetGraphic(source.Graphic());
}

void TPicture::Assign(const TGraphic* source) { SetGraphic(source); }

void TPicture::LoadFromClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette& palette,
                                       const TReadContext& context) {
  const TGraphicClass* graphicClass = TClipboardFormats::Instance().FindFormat(format);
  if (!graphicClass || !graphicClass->Create) throw EInvalidGraphic(kUnsupportedClipboardFormat);
  std::unique_ptr<TGraphic> graphic = graphicClass->Create();
  graphic->LoadFromClipboardFormat(format, data, palette, context);
  Adopt(std::move(graphic));
}

void TPicture::SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const {
  // Without a graphic, format, data and palette stay as the caller passed them.
  if (graphic_) graphic_->SaveToClipboardFormat(format, data, palette);
}

}  // namespace kolbrix::formats
