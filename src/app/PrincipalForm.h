#pragma once

#include <map>
#include <memory>
#include <string>

#include <QMainWindow>

#include "formats/core/Bitmap.h"

class QAction;

namespace kolbrix::platform {
class TCurrentPrinter;
class THelpViewer;
class TPictureFileDialog;
}  // namespace kolbrix::platform

namespace kolbrix::scan {
class TTwain;
}

namespace kolbrix::capture {
class TCaptureForm;
}

namespace kolbrix::info {
class TCommandForm;
class TInternetForm;
class TProposForm;
}  // namespace kolbrix::info

namespace kolbrix::sysinfo {
class TConfigureForm;
}

namespace kolbrix::widgets {
class TEStatusBar;
class TGPanel;
class TImageColorizer;
class TLabelBorder;
class TToolPicture;
}  // namespace kolbrix::widgets

namespace kolbrix::print {
class TQuickReportImage;
}

namespace kolbrix::app {

// The main window: the menus, the toolbar, the image view that holds the document, the status
// line, and every command of the program.
class TViewForm;

class TPrincipalForm : public QMainWindow {
 public:
  TPrincipalForm();
  ~TPrincipalForm() override;

  static constexpr int kClientWidth = 1008;
  static constexpr int kClientHeight = 706;
  static constexpr int kDateWidth = 105;

  // The document.
  widgets::TImageColorizer* ImageCible = nullptr;
  std::string FileEdit;
  std::string EditLargeur;
  std::string EditHauteur;

  widgets::TGPanel* GPanel1 = nullptr;
  widgets::TLabelBorder* LabelBorder1 = nullptr;
  widgets::TEStatusBar* EStatusBar1 = nullptr;
  // The desktop's services the commands use, made with the window.
  std::unique_ptr<platform::TPictureFileDialog> OpenDialog1;
  std::unique_ptr<platform::TPictureFileDialog> SaveDialog1;
  std::unique_ptr<platform::TPictureFileDialog> SaveDialog2;
  std::unique_ptr<platform::THelpViewer> HHComp1;
  // The printer the print commands use and the scanner component.
  std::unique_ptr<platform::TCurrentPrinter> Printer;
  std::unique_ptr<scan::TTwain> Twain;
  // Whether captures include the mouse cursor ("Curseur souris").
  bool CheckBoxAvecSouris = false;
  // The wallpaper path the wallpaper toggle puts back; empty while it is removed.
  std::string EditWallpaper;
  // What the desktop showed when the wallpaper toggle removed it; empty while it shows.
  formats::TBitmap RemovedWallpaper;

  // The secondary windows, made at start-up after the main window; a command whose window is
  // missing does nothing.
  info::TCommandForm* CommandForm = nullptr;
  sysinfo::TConfigureForm* ConfigureForm = nullptr;
  print::TQuickReportImage* QuickReportImage = nullptr;
  info::TInternetForm* InternetForm = nullptr;
  info::TProposForm* ProposForm = nullptr;
  capture::TCaptureForm* CaptureForm = nullptr;
  TViewForm* ViewForm = nullptr;

  // The status line's main text.
  std::string StatusText() const;
  void SetStatusText(const std::string& text);
  // Size texts, focus and status line after a new image came into the document.
  void UpdateSizeStatus(QWidget* focus);

  // The open command once its dialog has given a file: both pictures loaded from it.
  void OpenDocument(const std::string& fileName);
  // A file the desktop hands over (named at start-up or dropped on the window), opened as the open
  // command opens one; an error gets the default report.
  void OpenHandedFile(const std::string& fileName);

  // Commands.
  void Nouveau1Click();
  void Image17Click();
  void Annuler1Click();
  void Couper1Click();
  void Copier1Click();
  void Coller1Click();
  void Centr1Click();
  void Proportionnel1Click();
  void Etir1Click();
  void ransparent1Click();
  void Niveauxdegris1Click();
  void Ngatif1Click();
  void Vrifier1Click();
  void Quitter1Click();
  void EnregistrerClick();
  void EnregistrersousClick();
  void Sauvegarderlimage1Click();
  void tiaonImageButton2Click();
  void tiaonImageButton1Click();
  void Image9Click();
  void Image10Click();
  void Image14Click();
  void Index1Click();
  void Commandes1Click();
  void Windows1Click();
  void Internet1Click();
  void Apropos1Click();
  void N21Click();
  void Imprimer1Click();
  void Slectionnerlimprimante1Click();
  void Configurerlimpression1Click();
  void Acquriruneimage1Click();
  // The scanner's picture arrived.
  void TwainTwainAcquire(scan::TTwain& sender, int index, const formats::TBitmap& image, bool& cancel);
  void Zonecliente1Click();
  void Fentreactive1Click();
  void Ecran1Click();
  void Souris1Click();
  void tiaonImageButton7Click();
  void Icnes2Click();
  void Barredetches1Click();
  void Papierpeint1Click();

  // The menu item and the toolbar picture of a command, by component name.
  QAction* MenuItem(const std::string& name) const;
  widgets::TToolPicture* ToolPicture(const std::string& name) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SetUpSaveDialogs();
  void CreateMenus();
  void CreateClient();
  void CreateToolbar();
  // EditLargeur and EditHauteur from the working picture.
  void SetSizeTexts();
  // The path form of the status line: the file, a bar and the working picture's size.
  std::string PathStatus(int width, int height) const;

  std::map<std::string, QAction*> menuItems_;
  std::map<std::string, widgets::TToolPicture*> toolPictures_;
};

}  // namespace kolbrix::app
