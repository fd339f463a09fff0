#include "platform/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <filesystem>
#include <optional>
#include <regex>

#include "formats/FileFacts.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Orientation.h"
#include "formats/core/Picture.h"
#include "platform/BitmapImage.h"
#include "platform/FrenchFileList.h"
#include "platform/MessageDialogs.h"
#include "platform/ProgramWindow.h"
#include "platform/ReducedImage.h"
#include "platform/WindowFileContexts.h"
#include "platform/WindowPlacement.h"

namespace kolbrix::platform {

TFileFilter FormatFilter(const formats::TFormatDescriptor& format) {
  return {std::string(format.DialogCaption), "*." + std::string(format.MainExtension())};
}

TFileFilter AllFilesFilter(const std::string& description, std::span<const TFileFilter> filters) {
  std::string masks;
  for (const TFileFilter& filter : filters) masks += (masks.empty() ? "" : ";") + filter.Masks;
  return {description, masks};
}

using namespace formats;

namespace {

constexpr int kPreviewSize = 160;
// Room for the file list beside the preview.
constexpr int kDialogWidth = 780;
constexpr int kDialogHeight = 460;
// Larger files are not decoded for the preview: the pane must answer at once.
constexpr qint64 kPreviewFileLimit = 32 * 1024 * 1024;

// The preview pane: the chosen file's picture reduced to the pane, and its size.
class TPreviewPane : public QWidget {
 public:
  TPreviewPane() {
    auto* layout = new QVBoxLayout(this);
    picture_ = new QLabel;
    picture_->setFixedSize(kPreviewSize, kPreviewSize);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFrameShape(QFrame::StyledPanel);
    size_ = new QLabel;
    size_->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture_);
    layout->addWidget(size_);
    layout->addStretch();
  }

  void Show(const QString& path) {
    picture_->clear();
    size_->clear();
    const QFileInfo info(path);
    if (!info.isFile()) return;
    const bool sized = ShowSizeFromHeader(path);
    if (info.size() > kPreviewFileLimit) return;
    try {
      TPicture picture;
      picture.LoadFromFile(path.toStdString(), WindowReadContext());
      if (!picture.Graphic() || picture.Graphic()->Empty()) return;
      TurnUpright(picture);
      TBitmap scratch;
      const QImage image = BitmapImage(BitmapOf(*picture.Graphic(), scratch));
      picture_->setPixmap(QPixmap::fromImage(
          ReducedImage(image, image.size().scaled(kPreviewSize, kPreviewSize, Qt::KeepAspectRatio))));
      if (!sized) ShowSize(picture.Width(), picture.Height());
    } catch (const std::exception&) {
      // A file the program cannot read simply has no preview.
    }
  }

 private:
  void ShowSize(int width, int height) { size_->setText(QStringLiteral("%1 x %2").arg(width).arg(height)); }

  // The size as shown upright, from the file's header where its format tells it there: at once,
  // and for files too large to preview.
  bool ShowSizeFromHeader(const QString& path) {
    try {
      std::string warning;
      const std::optional<TFileFacts> read = ReadHeaderFacts(path.toStdString(), warning);
      if (!read) return false;
      const bool turned = read->Facts.Orientation.value_or(1) >= 5;
      ShowSize(turned ? read->Facts.Height : read->Facts.Width, turned ? read->Facts.Width : read->Facts.Height);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  QLabel* picture_;
  QLabel* size_;
};

class TPreviewFileDialog : public QFileDialog {
 public:
  // Asked before a chosen file is taken, with the chosen name and filter; false keeps the
  // dialog open.
  std::function<bool(const QString& chosen, const QString& filter)> MayTake;

  TPreviewFileDialog() {
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    if (auto* sidebar = findChild<QWidget*>(QStringLiteral("sidebar"))) sidebar->hide();
    ListFilesInFrench(*this);
    preview_ = new TPreviewPane;
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
      grid->addWidget(preview_, 0, grid->columnCount(), grid->rowCount(), 1);
    resize(kDialogWidth, kDialogHeight);
    connect(this, &QFileDialog::currentChanged, preview_, [this](const QString& path) { preview_->Show(path); });
    PlaceOnShow(*this, [this](const QRect& frame) {
      const QWidget* mainForm = MainForm();
      if (!mainForm) return frame.topLeft();
      // Off the main window's corner, but never with its buttons off the screen.
      return KeptInside(
          mainForm->frameGeometry().topLeft() + QPoint(TPictureFileDialog::kOffsetX, TPictureFileDialog::kOffsetY),
          frame.size(), mainForm->screen()->availableGeometry());
    });
  }

  // The file chosen beforehand shows in the preview pane too.
  void SelectWithPreview(const QString& file) {
    selectFile(file);
    if (!selectedFiles().isEmpty()) preview_->Show(selectedFiles().front());
  }

  void accept() override {
    // A folder typed or chosen is entered by the dialog itself.
    const QStringList chosen = selectedFiles();
    if (MayTake && !chosen.isEmpty() && !QFileInfo(chosen.front()).isDir() &&
        !MayTake(chosen.front(), selectedNameFilter()))
      return;
    QFileDialog::accept();
  }

 private:
  TPreviewPane* preview_;
};

// Whether an existing file may be replaced: the user is asked, and "Non", also the default
// answer of Return, keeps it.
bool MayReplace(const std::string& target) {
  std::error_code error;
  if (!std::filesystem::exists(target, error)) return true;
  const std::string name = std::filesystem::path(target).filename().string();
  return MessageDlgCentre("Le fichier " + name + " existe déjà. Voulez-vous le remplacer ?", mtConfirmation,
                          {mbNo, mbYes}) == mrYes;
}

// The extension of a setting such as ".bmp", "*.bmp" or "*.bmp;*.dib" (the first one).
QString Suffix(const std::string& extension) {
  QString suffix = QString::fromStdString(extension).section(QLatin1Char(';'), 0, 0);
  while (suffix.startsWith(QLatin1Char('*')) || suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  return suffix;
}

// A filter entry as the toolkit reads it: the description shown alone, the masks in
// parentheses behind it, separated by blanks.
QString NameFilter(const TFileFilter& filter) {
  QString masks = QString::fromStdString(filter.Masks);
  masks.replace(QLatin1Char(';'), QLatin1Char(' '));
  return QString::fromStdString(filter.Description) + QStringLiteral(" (") + masks + QLatin1Char(')');
}

}  // namespace

std::string LocalFolder(const std::string& folder) {
  static const std::regex driveRoot(R"(^[A-Za-z]:\\?$)");
  static const std::regex kolbrixFolder(R"(^[A-Za-z]:\\Kolbrix\\?$)", std::regex::icase);
  if (std::regex_match(folder, kolbrixFolder)) return KolbrixFolder();
  if (folder.empty() || std::regex_match(folder, driveRoot)) return QDir::homePath().toStdString();
  return folder;
}

std::string KolbrixFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  const QString folder = QDir(pictures.isEmpty() ? QDir::homePath() : pictures).filePath(QStringLiteral("Kolbrix"));
  // A folder that cannot be made leaves the dialog in the nearest one there is.
  QDir().mkpath(folder);
  return folder.toStdString();
}

bool TPictureFileDialog::Execute() {
  TPreviewFileDialog dialog;
  dialog.setWindowTitle(QString::fromStdString(Title));
  dialog.setAcceptMode(kind_ == fdOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(kind_ == fdOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setDirectory(QString::fromStdString(LocalFolder(InitialDir)));
  dialog.setDefaultSuffix(Suffix(DefaultExt));
  QStringList filters;
  for (const TFileFilter& filter : Filters) filters << NameFilter(filter);
  dialog.setNameFilters(filters);
  if (kind_ == fdSave) {
    // The chosen filter decides the format, and a name typed without an extension gets the
    // chosen filter's. Replacing a file asks first, about the file the command will write.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.MayTake = [this](const QString& chosen, const QString& filter) {
      const int index = FilterNumber(filter);
      return MayReplace(TargetOf ? TargetOf(chosen.toStdString(), index > 0 ? index : FilterIndex)
                                 : chosen.toStdString());
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
      if (const int index = FilterNumber(chosen); index > 0) dialog.setDefaultSuffix(Suffix(Filters[index - 1].Masks));
    });
  }
  if (FilterIndex >= 1 && FilterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[FilterIndex - 1]);
    if (kind_ == fdSave) dialog.setDefaultSuffix(Suffix(Filters[FilterIndex - 1].Masks));
  }
  if (!FileName.empty()) dialog.SelectWithPreview(QString::fromStdString(FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().front().toStdString();
  if (const int index = FilterNumber(dialog.selectedNameFilter()); index > 0) FilterIndex = index;
  return true;
}

int TPictureFileDialog::FilterNumber(const QString& filter) const {
  // The toolkit names the chosen filter by its description alone, trimmed.
  const QString chosen = filter.trimmed();
  for (size_t i = 0; i < Filters.size(); ++i)
    if (QString::fromStdString(Filters[i].Description).trimmed() == chosen || NameFilter(Filters[i]) == filter)
      return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace kolbrix::platform
