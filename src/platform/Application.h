#pragma once

#include <QApplication>
#include <QIcon>
#include <QString>
#include <QTranslator>

namespace kolbrix::platform {

// The program's application object: its title, the toolkit's own texts in French and the default
// report of an error that leaves an event handler.
// The program's icon, from beside the program or from where it is installed.
QIcon ProgramIcon();

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  static TApplication* Instance();

  // The program's title, the caption of the simple message boxes (see ProgramWindow.h).
  void SetTitle(const QString& title);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void LoadFrenchDialogTexts();

  QTranslator qtTranslator_;
};

}  // namespace kolbrix::platform
