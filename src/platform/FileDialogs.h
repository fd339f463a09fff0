#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/core/FormatDescriptor.h"

class QString;

namespace kolbrix::platform {

// One entry of a file dialog's filter list: what the user reads and the masks it stands for,
// separated by semicolons ("*.bmp;*.gif").
struct TFileFilter {
  std::string Description;
  std::string Masks;
};

// The entry of a format as the program's dialogs name it: its caption and its first extension.
TFileFilter FormatFilter(const formats::TFormatDescriptor& format);
// A first entry that stands for all the others, with all their masks.
TFileFilter AllFilesFilter(const std::string& description, std::span<const TFileFilter> filters);

enum TFileDialogKind { fdOpen, fdSave };

// A picture file dialog with a preview pane. On showing it moves to the main window's top-left
// corner plus (170, 230), pushed back inside the screen's work area where that would put it
// beyond. A save dialog asks "Le fichier ... existe déjà. Voulez-vous le
// remplacer ?" before it takes the name of a file that exists; "Non" leaves the dialog open.
class TPictureFileDialog {
 public:
  explicit TPictureFileDialog(TFileDialogKind kind) : kind_(kind) {}

  std::string Title;
  // A Windows drive root such as "C:\" stands for the user's home folder, "C:\Kolbrix" for the
  // program's folder among the user's pictures.
  std::string InitialDir;
  std::string DefaultExt;  // ".bmp" or "*.bmp"
  std::vector<TFileFilter> Filters;
  int FilterIndex = 1;  // 1-based, as chosen when the dialog closes
  std::string FileName;
  // A save dialog asks before an existing file is replaced: the file the command writes for a
  // chosen name and filter, when it is not the chosen name itself.
  std::function<std::string(const std::string& chosenName, int filterIndex)> TargetOf;

  // Shows the dialog modally; true when a file was chosen.
  bool Execute();

  // The offset of a file dialog from the main window's top-left corner.
  static constexpr int kOffsetX = 170;
  static constexpr int kOffsetY = 230;

 private:
  // The 1-based number of a filter the toolkit names, 0 when none.
  int FilterNumber(const QString& filter) const;
  TFileDialogKind kind_;
};

// The folder a stored folder setting names on this desktop.
std::string LocalFolder(const std::string& folder);
// The program's own folder, Kolbrix in the user's pictures folder, made when it is missing.
std::string KolbrixFolder();

}  // namespace kolbrix::platform
