#pragma once

#include <memory>

#include <QString>

class QTextBrowser;

namespace kolbrix::platform {

// The program's help: French HTML pages installed beside the program, shown in one help window.
class THelpViewer {
 public:
  THelpViewer();
  ~THelpViewer();

  // The help's index page.
  void ShowIndex();
  // The topic of a help context; context 0, which no control sets, is the index.
  void ShowContext(int context);
  void CloseAll();

  // The help window, once shown.
  QTextBrowser* Window() const { return window_.get(); }
  // The folder of the help pages: "help" beside the program, or share/kolbrix/help once installed.
  static QString Folder();

 private:
  void ShowPage(const QString& page);
  std::unique_ptr<QTextBrowser> window_;
};

}  // namespace kolbrix::platform
