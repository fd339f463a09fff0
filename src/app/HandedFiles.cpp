// Pictures the desktop hands over: a file named when the program starts, and files dropped on the
// main window. Each opens as the open command opens the file chosen in its dialog.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "app/PrincipalForm.h"
#include "platform/MessageDialogs.h"

namespace kolbrix::app {

namespace {

// The first local file among what is dragged, or nothing.
QString DraggedFile(const QMimeData* mime) {
  if (!mime || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) return url.toLocalFile();
  return {};
}

}  // namespace

void TPrincipalForm::OpenHandedFile(const std::string& fileName) {
  FileEdit.clear();
  const std::string path = QFileInfo(QString::fromStdString(fileName)).absoluteFilePath().toStdString();
  platform::RunReportingErrors([&] { OpenDocument(path); });
}

void TPrincipalForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TPrincipalForm::dropEvent(QDropEvent* event) {
  const QString file = DraggedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  OpenHandedFile(file.toStdString());
}

}  // namespace kolbrix::app
