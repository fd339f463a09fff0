// The commands that store the document: "Enregistrer" saves a picture without a file, "Enregistrer
// sous" writes an opened picture again in another format, "Sauvegarder l' image" copies the
// opened file into a folder.
#include <algorithm>
#include <exception>
#include <filesystem>

#include "app/FileCopy.h"
#include "app/FolderBrowser.h"
#include "app/PrincipalForm.h"
#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "platform/FileDialogs.h"
#include "platform/MessageDialogs.h"
#include "platform/WindowFileContexts.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::app {

using namespace formats;

namespace {

const char* const kConversionFailed = " La conversion de l' image a échoué !!    ";
const char* const kCopyFolderTitle = "Choisissez le dossier de sauvegarde";

// The formats of the save dialogs' filters, in their order: those of the first version, then
// those of today.
const std::vector<const TFormatDescriptor*>& SaveFormats() {
  static const std::vector<const TFormatDescriptor*> formats = [] {
    std::vector<const TFormatDescriptor*> writable;
    for (const TFormatDescriptor* format : FileFormatDescriptors())
      if (format->CanWrite() && !format->DialogCaption.empty()) writable.push_back(format);
    std::stable_partition(writable.begin(), writable.end(), [](const TFormatDescriptor* f) { return !f->Recent; });
    return writable;
  }();
  return formats;
}

std::vector<platform::TFileFilter> SaveFilters() {
  std::vector<platform::TFileFilter> filters;
  for (const TFormatDescriptor* format : SaveFormats()) filters.push_back(platform::FormatFilter(*format));
  return filters;
}

// The format of a filter chosen in a save dialog (1-based).
const TFormatDescriptor& SaveFormat(int filterIndex) {
  const auto& formats = SaveFormats();
  return *formats.at(filterIndex >= 1 && filterIndex <= static_cast<int>(formats.size()) ? filterIndex - 1 : 0);
}

// "Enregistrer sous" writes the opened file's name with the format's extension into the folder
// the dialog's name lies in; the name typed is not used.
std::string TargetName(const std::string& openedFile, const std::string& chosenName, const TFormatDescriptor& format) {
  std::filesystem::path name = std::filesystem::path(openedFile).filename();
  name.replace_extension(std::string(format.MainExtension()));
  return (std::filesystem::path(chosenName).parent_path() / name).string();
}

// Any other graphic is refused, as assigning the picture to a bitmap would refuse it.
void RequireBitmap(const TGraphic& graphic) {
  if (!graphic.InheritsFrom(TBitmap::ClassInfo()))
    throw Exception(FormatText("Impossible d'affecter un %.*s à un TBitmap",
                               static_cast<int>(graphic.ClassName().size()), graphic.ClassName().data()));
}

// The working picture as it is written: an 8-bit bitmap, which the view shows in its own pixels,
// in the 24 bits of its colours, made in scratch for the write alone.
const TGraphic& WrittenPicture(const TGraphic& graphic, TBitmap& scratch) {
  const auto* bitmap = dynamic_cast<const TBitmap*>(&graphic);
  if (!bitmap || bitmap->PixelFormat() != pf8bit) return graphic;
  scratch.Assign(*bitmap);
  scratch.SetPixelFormat(pf24bit);
  return scratch;
}

}  // namespace

void TPrincipalForm::SetUpSaveDialogs() {
  SaveDialog1->Title = "Enregistrer la capture";
  SaveDialog1->InitialDir = "C:\\Kolbrix";
  SaveDialog2->Title = "Enregistrer l' image sous";
  SaveDialog2->TargetOf = [this](const std::string& chosenName, int filterIndex) {
    return TargetName(FileEdit, chosenName, SaveFormat(filterIndex));
  };
  for (platform::TPictureFileDialog* dialog : {SaveDialog1.get(), SaveDialog2.get()}) {
    dialog->DefaultExt = "*.bmp";
    dialog->Filters = SaveFilters();
  }
}

void TPrincipalForm::EnregistrerClick() {
  if (!ImageCible->Picture().Graphic() || !FileEdit.empty()) return;
  SaveDialog1->FilterIndex = 1;
  if (!SaveDialog1->Execute() || SaveDialog1->FileName.empty()) return;
  // Taken once the dialog has closed: while it showed, the program went on handling events.
  const TGraphic* graphic = ImageCible->Picture().Graphic();
  if (!graphic) return;
  // The export bitmap: the picture drawn onto a new 24-bit bitmap of its size.
  TBitmap exportBitmap;
  DrawOntoWhite(*graphic, exportBitmap);
  SaveFormat(SaveDialog1->FilterIndex)
      .Write(exportBitmap, SaveDialog1->FileName, TWriteOptions{}, platform::WindowWriteContext());
}

void TPrincipalForm::EnregistrersousClick() {
  if (!ImageCible->Picture().Graphic() || FileEdit.empty()) return;
  SaveDialog2->InitialDir = std::filesystem::path(FileEdit).parent_path().string();
  SaveDialog2->FileName = FileEdit;
  SaveDialog2->FilterIndex = 1;
  if (!SaveDialog2->Execute() || SaveDialog2->FileName.empty()) return;
  const TGraphic* graphic = ImageCible->Picture().Graphic();
  if (!graphic) return;
  try {
    const TFormatDescriptor& format = SaveFormat(SaveDialog2->FilterIndex);
    if (format.WritesBitmapsOnly) RequireBitmap(*graphic);
    TBitmap trueColour;
    format.Write(WrittenPicture(*graphic, trueColour), TargetName(FileEdit, SaveDialog2->FileName, format),
                 TWriteOptions{}, platform::WindowWriteContext());
  } catch (...) {
    platform::ShowMessage(kConversionFailed);
  }
}

void TPrincipalForm::Sauvegarderlimage1Click() {
  if (!ImageCible->Picture().Graphic()) return;
  const QRect frame = frameGeometry();
  std::string folder;
  if (!BrowseForFolderCentred(
          kCopyFolderTitle, Rect(frame.x(), frame.y(), frame.x() + frame.width(), frame.y() + frame.height()), folder))
    return;
  const std::string name = std::filesystem::path(FileEdit).filename().string();
  try {
    CopyFileReplacing(FileEdit, (std::filesystem::path(folder) / name).string());
  } catch (const std::exception&) {
    return;  // a copy that fails says nothing
  }
  platform::MessageDlgCentre("Le fichier " + name + " a été copié avec succès !          ", platform::mtInformation,
                             {platform::mbOK});
}

}  // namespace kolbrix::app
