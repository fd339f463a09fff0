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

  // The caption of the simple message boxes.
  const QString& Title() const { return title_; }
  void SetTitle(const QString& title);

  // The window dialogs are placed against; none until the main window exists.
  QWidget* MainForm() const { return mainForm_; }
  void SetMainForm(QWidget* form) { mainForm_ = form; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void LoadFrenchDialogTexts();

  QString title_;
  QWidget* mainForm_ = nullptr;
  QTranslator qtTranslator_;
};

}  // namespace kolbrix::platform
