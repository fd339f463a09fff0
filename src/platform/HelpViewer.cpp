/*
 * Shows local HTML pages in a single text browser window, built for the first page and reused for
 * later ones. ShowIndex and ShowContext only choose a page name; ShowPage looks for the folder
 * again each time and loads the page.
 */
#include "platform/HelpViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace kolbrix::platform {

namespace {
const QString kIndexPage = QStringLiteral("index.html");
}

THelpViewer::THelpViewer() = default;
THelpViewer::~THelpViewer() = default;

// A folder counts only if it holds the index page; when neither does, the "help" path is returned
// all the same, so the result may not exist.
QString THelpViewer::Folder() {
  const QDir programDir(QCoreApplication::applicationDirPath());
  for (const QString& candidate : {QStringLiteral("help"), QStringLiteral("../share/kolbrix/help")})
    if (QFileInfo::exists(programDir.filePath(candidate + QLatin1Char('/') + kIndexPage)))
      return QDir::cleanPath(programDir.filePath(candidate));
  return programDir.filePath(QStringLiteral("help"));
}

void THelpViewer::ShowIndex() { ShowPage(kIndexPage); }

void THelpViewer::ShowContext(int context) {
  // Context 12 opens "context-12.html".
  ShowPage(context == 0 ? kIndexPage : QStringLiteral("context-%1.html").arg(context));
}

void THelpViewer::CloseAll() {
  if (window_) window_->close();
}

void THelpViewer::ShowPage(const QString& page) {
  if (!window_) {
    window_ = std::make_unique<QTextBrowser>();
    window_->setWindowTitle(QStringLiteral("Aide de KOLBRIX"));
    window_->setOpenExternalLinks(true);
    window_->resize(640, 560);
  }
  window_->setSource(QUrl::fromLocalFile(QDir(Folder()).filePath(page)));
  window_->show();
  window_->raise();
  window_->activateWindow();
}

}  // namespace kolbrix::platform
