#include "platform/Application.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>

#include "formats/core/Translation.h"
#include "platform/MessageDialogs.h"
#include "platform/ProgramWindow.h"

namespace kolbrix::platform {

QIcon ProgramIcon() {
  const QDir programDir(QCoreApplication::applicationDirPath());
  for (const QString& candidate :
       {QStringLiteral("kolbrix.png"), QStringLiteral("../share/icons/hicolor/256x256/apps/kolbrix.png")})
    if (QFileInfo::exists(programDir.filePath(candidate))) return QIcon(programDir.filePath(candidate));
  return QIcon::fromTheme(QStringLiteral("kolbrix"));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  LoadFrenchDialogTexts();
  // The windows ask for the Windows interface font; a font of like width keeps their texts
  // within the places they were laid out for.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans")});
}

TApplication* TApplication::Instance() { return static_cast<TApplication*>(QCoreApplication::instance()); }

void TApplication::SetTitle(const QString& title) {
  SetProgramTitle(title);
  // Not the display name: the toolkit would append that to every window caption.
  setApplicationName(title);
}

void TApplication::LoadFrenchDialogTexts() {
  // The texts the windows share with the command-line tools too.
  formats::SpeakFrench();
  if (qtTranslator_.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(&qtTranslator_);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

}  // namespace kolbrix::platform
