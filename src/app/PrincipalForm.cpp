/*
 * Builds the main window and runs its file, clipboard and view commands. The document is held by
 * ImageCible as a working picture, Picture, and a master copy, PictureOriginal, while FileEdit
 * names the file it came from and is empty when there is none. OpenDocument fills the master copy,
 * from which the working picture is derived; Annuler1Click reloads the working picture from
 * FileEdit. Commands that change the picture finish by updating the status line. The constructor
 * makes the dialogs and helpers first, then the menus and the client area.
 */
#include "app/PrincipalForm.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QScreen>
#include <QShortcut>

#include "app/FirstPicture.h"
#include "capture/DesktopToggles.h"
#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Orientation.h"
#include "formats/jpeg/JpegImage.h"
#include "platform/Clipboard.h"
#include "platform/CurrentPrinter.h"
#include "platform/FileDialogs.h"
#include "platform/HelpViewer.h"
#include "platform/MessageDialogs.h"
#include "platform/WindowFileContexts.h"
#include "platform/WindowPlacement.h"
#include "scan/Twain.h"
#include "widgets/BorderLabel.h"
#include "widgets/GradientPanel.h"
#include "widgets/ImageColorizer.h"
#include "widgets/StatusBar.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::app {

using namespace formats;
using platform::TFileFilter;

namespace {

const char* const kQuitQuestion = "Voulez-vous vraiment quitter le programme ?          ";
const QColor kBorderGrey(128, 128, 128);

// The formats the dialogs offer, by extension, after an entry for all of them, and then one entry
// for the formats of today. Paintshop files are offered too, though no reader opens them.
std::vector<TFileFilter> OpenFilters() {
  // The order of steps matters: the list is sorted by mask, the entry for recent formats is added
  // after the sort so that it stays last, and the entry for all images is made from the finished
  // list and put in front.
  std::vector<TFileFilter> filters = {{" Images Paintshop (*.PSP)", "*.psp"}};
  TFileFilter recent{" Images WebP, AVIF, HEIF et JPEG XL", ""};
  for (const TFormatDescriptor* format : FileFormatDescriptors()) {
    if (format->Recent) {
      // Gathers all recent formats in one mask list: extensions webp and avif would give
      // "*.webp;*.avif".
      for (const TFormatExtension& entry : format->Extensions)
        recent.Masks += (recent.Masks.empty() ? "*." : ";*.") + std::string(entry.Extension);
    } else if (!format->DialogCaption.empty()) {
      // A format that is not recent and has no DialogCaption gets no entry of its own.
      filters.push_back(platform::FormatFilter(*format));
    }
  }
  std::sort(filters.begin(), filters.end(),
            [](const TFileFilter& a, const TFileFilter& b) { return a.Masks < b.Masks; });
  filters.push_back(recent);
  filters.insert(filters.begin(), platform::AllFilesFilter(" Toutes les images (*.*)", filters));
  return filters;
}

std::string SizeForm(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// What the reader found wrong in a file it could still show, to follow the size in the status line:
// a name that lies about the format, and data the reader could only partly read.
std::string ReadWarningStatus(const TPicture& picture, const std::string& fileName) {
  // Both parts may be present, each opening with " | " so that it can follow the size directly.
  // With neither, the result is empty and the status line shows the path and size alone.
  std::string status;
  if (const TFormatDescriptor* format = FindFileFormat(picture.ContentExtension()))
    status = " | Lu comme " + std::string(format->Name) + " : le contenu ne correspond pas à l'extension ." +
             ExtensionOf(fileName);
  const std::string warning = picture.Graphic() ? picture.Graphic()->ReadWarning() : "";
  return warning.empty() ? status : status + " | " + warning;
}

}  // namespace

TPrincipalForm::TPrincipalForm()
    : OpenDialog1(std::make_unique<platform::TPictureFileDialog>(platform::fdOpen)),
      SaveDialog1(std::make_unique<platform::TPictureFileDialog>(platform::fdSave)),
      SaveDialog2(std::make_unique<platform::TPictureFileDialog>(platform::fdSave)),
      HHComp1(std::make_unique<platform::THelpViewer>()),
      Printer(std::make_unique<platform::TCurrentPrinter>()),
      Twain(std::make_unique<scan::TTwain>()) {
  setWindowTitle(QStringLiteral("KOLBRIX (Version 1.1)"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("MS Sans Serif"));
  // Sized in pixels, like the fixed geometry of CreateClient, so that the text does not grow with
  // the screen's resolution setting and leave its place.
  font.setPixelSize(11);
  setFont(font);

  OpenDialog1->Title = " Ouvrir une image ";
  OpenDialog1->InitialDir = "C:\\";
  OpenDialog1->DefaultExt = ".bmp";
  OpenDialog1->Filters = OpenFilters();
  SetUpSaveDialogs();
  EditWallpaper = capture::ReadWallpaper();
  OpenDialog1->FilterIndex = 1;

  CreateMenus();
  CreateClient();
  // The window takes the size its layout asks for, set by the client widget's fixed size, and the
  // user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // The help reacts to F1 alone; Shift+F1 belongs to the client-area capture.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] { HHComp1->ShowContext(0); });
  // Installed on the application, since wheel events go to the child widgets and not to the
  // window; the destructor takes it off again.
  qApp->installEventFilter(this);
  setAcceptDrops(true);
  platform::PlaceOnShow(
      *this, [this](const QRect& frame) { return platform::CentredOver(frame, screen()->availableGeometry()); }, false);
  Twain->OnTwainAcquire = [this](scan::TTwain& sender, int index, const TBitmap& image, bool& cancel) {
    TwainTwainAcquire(sender, index, image, cancel);
  };
}

TPrincipalForm::~TPrincipalForm() { qApp->removeEventFilter(this); }

void TPrincipalForm::CreateClient() {
  auto* client = new QWidget;
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);

  // The panel comes first because CreateToolbar makes its pictures as it finds GPanel1.
  GPanel1 = new widgets::TGPanel(client, Qt::white, client->palette().color(QPalette::Button));
  GPanel1->setObjectName(QStringLiteral("GPanel1"));
  GPanel1->setGeometry(0, 0, kClientWidth, 32);
  CreateToolbar();

  LabelBorder1 = new widgets::TLabelBorder(client, kBorderGrey);
  LabelBorder1->setObjectName(QStringLiteral("LabelBorder1"));
  LabelBorder1->setGeometry(10, 40, 988, 641);

  ImageCible = new widgets::TImageColorizer(client);
  ImageCible->setObjectName(QStringLiteral("ImageCible"));
  // Leaves 8 pixels to the border on every side: 10 + 8 = 18 and 40 + 8 = 48 for the corner, 988 -
  // 16 = 972 and 641 - 16 = 625 for the size.
  ImageCible->setGeometry(18, 48, 972, 625);
  ImageCible->SetCenter(true);
  ImageCible->SetProportional(true);
  // The view's pop-up menu has no items: right-clicking it asks the quit question.
  ImageCible->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ImageCible, &QWidget::customContextMenuRequested, this,
          [this] { platform::RunReportingErrors([this] { Quitter1Click(); }); });

  EStatusBar1 = new widgets::TEStatusBar(client, kDateWidth);
  EStatusBar1->setObjectName(QStringLiteral("EStatusBar1"));
  EStatusBar1->setGeometry(0, kClientHeight - 20, kClientWidth, 20);
  EStatusBar1->SetText(QStringLiteral(" "));
}

// Sees the events of every object in the application, so the type is checked before the cast.
// Comparing window() with this leaves the wheel working in dialogs, which are windows of their
// own.
bool TPrincipalForm::eventFilter(QObject* watched, QEvent* event) {
  // The mouse wheel has no effect anywhere on the main window.
  if (event->type() == QEvent::Wheel && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
    return true;
  return QMainWindow::eventFilter(watched, event);
}

// Asks nothing: the question belongs to Quitter1Click, and closing from the title bar comes
// straight here. The explicit quit ends the program even if another window is still open.
void TPrincipalForm::closeEvent(QCloseEvent* event) {
  HHComp1->CloseAll();
  event->accept();
  qApp->quit();
}

QAction* TPrincipalForm::MenuItem(const std::string& name) const {
  // Uses find because operator[] would add a null entry for an unknown name; such a name gives a
  // null pointer.
  const auto it = menuItems_.find(name);
  return it == menuItems_.end() ? nullptr : it->second;
}

widgets::TToolPicture* TPrincipalForm::ToolPicture(const std::string& name) const {
  const auto it = toolPictures_.find(name);
  return it == toolPictures_.end() ? nullptr : it->second;
}

std::string TPrincipalForm::StatusText() const { return EStatusBar1->Text().toStdString(); }

void TPrincipalForm::SetStatusText(const std::string& text) { EStatusBar1->SetText(QString::fromStdString(text)); }

// For a file photo.bmp of 640 by 480 the text is "photo.bmp | 640 x 480 pixels".
std::string TPrincipalForm::PathStatus(int width, int height) const {
  return FileEdit + " " + "| " + SizeForm(width, height);
}

void TPrincipalForm::SetSizeTexts() {
  TPicture& picture = ImageCible->Picture();
  // The height carries the unit and the width does not, so that UpdateSizeStatus can join them as
  // "640 x 480 pixels".
  EditHauteur = std::to_string(picture.Height()) + " pixels";
  EditLargeur = std::to_string(picture.Width());
}

void TPrincipalForm::UpdateSizeStatus(QWidget* focus) {
  SetSizeTexts();
  if (focus) focus->setFocus();
  SetStatusText(EditLargeur + " x " + EditHauteur);
}

// Empties the working picture alone. FileEdit keeps its value, so Annuler1Click can still bring
// the file back.
void TPrincipalForm::Nouveau1Click() {
  ImageCible->Picture().SetGraphic(nullptr);
  EStatusBar1->setFocus();
  SetStatusText("");
}

void TPrincipalForm::Image17Click() {
  FileEdit.clear();
  if (!OpenDialog1->Execute()) return;
  OpenDocument(OpenDialog1->FileName);
}

void TPrincipalForm::OpenDocument(const std::string& fileName) {
  TPicture& picture = ImageCible->Picture();
  TPicture& original = ImageCible->PictureOriginal();
  std::string warning;
  // What the document held, should a first reduced picture have taken its place when the whole
  // picture then fails for a reason other than its file.
  TPicture previous;
  bool showedFirst = false;
  try {
    // Emptied before the read, so the old working picture is not on show while the new file loads.
    picture.SetGraphic(nullptr);
    TPicture read;
    read.LoadFromFile(fileName, platform::WindowReadContext());
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(read.Graphic())) {
      // Saved before ShowReducedFirst, which overwrites the master copy with the reduced picture.
      previous.Assign(original);
      showedFirst = ShowReducedFirst(*jpeg, *ImageCible);
    }
    // Taken from the picture as the reader left it, before it is turned upright.
    warning = ReadWarningStatus(read, fileName);
    TurnUpright(read);
    // The master copy is what was read: the file is read once, and the working picture is derived
    // from it.
    original.Assign(read);
  } catch (const EInvalidGraphic&) {
    // A file no graphic class can read is passed over in silence.
    picture.SetGraphic(nullptr);
    // Both copies are emptied and the status line is left alone. This handler must stay above the
    // general one, which would otherwise catch this exception too and pass it on.
    original.SetGraphic(nullptr);
    return;
  } catch (...) {
    // Puts the earlier master copy back in place of the reduced picture, and empties the working
    // picture as the start of the read did. Without a first picture the master copy was not yet
    // replaced, and there is nothing to restore.
    if (showedFirst) {
      original.Assign(previous);
      picture.SetGraphic(nullptr);
    }
    throw;
  }
  SetSizeTexts();
  // Set only after a successful read. Image17Click and OpenHandedFile clear it beforehand, so
  // after a failure no file name is left for Annuler1Click to load.
  FileEdit = fileName;
  EStatusBar1->setFocus();
  SetStatusText(PathStatus(picture.Width(), picture.Height()) + warning);
}

// Goes back to the file on disk as it is now, not to the master copy. Without a file, as after a
// paste or a capture, the view is just emptied.
void TPrincipalForm::Annuler1Click() {
  TPicture& picture = ImageCible->Picture();
  picture.SetGraphic(nullptr);
  SetStatusText("");
  if (FileEdit.empty()) return;
  picture.LoadFromFile(FileEdit, platform::WindowReadContext());
  const std::string warning = ReadWarningStatus(picture, FileEdit);
  TurnUpright(picture);
  EStatusBar1->setFocus();
  SetStatusText(PathStatus(picture.Width(), picture.Height()) + warning);
}

void TPrincipalForm::Couper1Click() {
  // Must come before the clearing below, or there would be nothing left to put on the clipboard.
  // FileEdit is kept, so Annuler1Click can reload the file after a cut.
  platform::ClipboardAssign(ImageCible->Picture());
  ImageCible->Picture().SetGraphic(nullptr);
  ImageCible->PictureOriginal().SetGraphic(nullptr);
  EStatusBar1->setFocus();
  SetStatusText("");
}

void TPrincipalForm::Copier1Click() { platform::ClipboardAssign(ImageCible->Picture()); }

void TPrincipalForm::Coller1Click() {
  // Without a bitmap on the clipboard the document, its file name and the status line stay as they
  // were.
  if (!platform::ClipboardHasFormat(CF_BITMAP)) return;
  // Read once; the working picture and the master copy share the pixels until one changes.
  TBitmap pasted;
  platform::ClipboardGetBitmap(pasted);
  ImageCible->Picture().Bitmap().Assign(pasted);
  ImageCible->PictureOriginal().Bitmap().Assign(pasted);
  // The pasted picture comes from no file; a name left here would make Annuler1Click load the
  // earlier document over it.
  FileEdit.clear();
  UpdateSizeStatus(EStatusBar1);
}

void TPrincipalForm::Centr1Click() { ImageCible->SetCenter(!ImageCible->Center()); }

void TPrincipalForm::Proportionnel1Click() {
  ImageCible->SetProportional(!ImageCible->Proportional());
  // Stretching and keeping proportions exclude each other, so this command ends stretching
  // whichever way it switches.
  ImageCible->SetStretch(false);
}

void TPrincipalForm::Etir1Click() {
  // Swaps the two modes: leaving stretch turns proportional on, even if it was off before
  // stretching began.
  if (ImageCible->Stretch()) {
    ImageCible->SetStretch(false);
    ImageCible->SetProportional(true);
  } else {
    ImageCible->SetStretch(true);
    ImageCible->SetProportional(false);
  }
}

void TPrincipalForm::ransparent1Click() { ImageCible->SetTransparent(!ImageCible->Transparent()); }

void TPrincipalForm::Niveauxdegris1Click() { ImageCible->SetPicGrayScale(!ImageCible->PicGrayScale()); }

void TPrincipalForm::Ngatif1Click() { ImageCible->SetPicInvert(!ImageCible->PicInvert()); }

// Returns the view's six settings to fixed values, centred and proportional with the rest off. It
// loads nothing and touches neither FileEdit nor the status line.
void TPrincipalForm::Vrifier1Click() {
  ImageCible->SetCenter(true);
  ImageCible->SetProportional(true);
  ImageCible->SetStretch(false);
  ImageCible->SetTransparent(false);
  ImageCible->SetPicGrayScale(false);
  ImageCible->SetPicInvert(false);
}

// Shared by the menu item, the toolbar picture and a right click on the view. On yes, close()
// leads to closeEvent, which ends the program.
void TPrincipalForm::Quitter1Click() {
  if (platform::MessageDlgCentre(kQuitQuestion, platform::mtConfirmation, {platform::mbYes, platform::mbNo}) ==
      platform::mrYes)
    close();
}

void TPrincipalForm::Index1Click() { HHComp1->ShowIndex(); }

}  // namespace kolbrix::app
