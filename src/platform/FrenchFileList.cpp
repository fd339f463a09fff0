/*
 * Puts a proxy between a file dialog and its file system model that writes the size, type and date
 * texts anew, while names and icons pass through. ListFilesInFrench installs it, then sets how the
 * header shares out the width.
 */
#include "platform/FrenchFileList.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace kolbrix::platform {

namespace {

enum TColumn { kName, kSize, kType, kDate };

// The toolkit writes sizes and dates in the desktop's own language: these columns are written
// again in the program's, French.
class TFrenchFileDetails : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Only displayed text is replaced; the other roles come from the source model, as does
    // everything when that is not a QFileSystemModel.
    if (role != Qt::DisplayRole || !files || index.column() == kName) return QIdentityProxyModel::data(index, role);
    const QModelIndex file = mapToSource(index);
    // This is the default locale, so French must already be set with QLocale::setDefault.
    const QLocale french;
    switch (index.column()) {
      case kSize: return files->isDir(file) ? QString() : french.formattedDataSize(files->size(file));
      case kType: return TypeOf(files->fileInfo(file));
      case kDate: return french.toString(files->lastModified(file), QLocale::ShortFormat);
      default: return QIdentityProxyModel::data(index, role);
    }
  }

 private:
  static QString TypeOf(const QFileInfo& info) {
    if (info.isDir()) return QStringLiteral("Dossier");
    const QString suffix = info.suffix().toUpper();
    // Only the last suffix counts: "a.tar.gz" gives "Fichier GZ", and a name without a dot gives
    // "Fichier".
    return suffix.isEmpty() ? QStringLiteral("Fichier") : QStringLiteral("Fichier ") + suffix;
  }
};

}  // namespace

void ListFilesInFrench(QFileDialog& dialog) {
  // The dialog, as parent, deletes the proxy.
  dialog.setProxyModel(new TFrenchFileDetails(&dialog));
  // Looks up a child of Qt's own dialog widget by object name; when there is none, the column
  // widths are left alone.
  if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kName, QHeaderView::Stretch);
    for (int column : {kSize, kType, kDate}) header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
}

}  // namespace kolbrix::platform
