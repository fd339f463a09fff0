#pragma once

#include <functional>
#include <memory>

#include <QPrinter>
#include <QString>

class QPrintDialog;
class QWidget;

namespace kolbrix::platform {

// The printer the program prints on and the standard dialogs over it. At first it is the
// default printer of the printing system (CUPS), looked up when it is first needed; the print
// dialog can choose another one, or a PDF file. What was chosen stays the current printer for
// every print path, the preview's own print button included, until another choice is confirmed.
class TCurrentPrinter {
 public:
  TCurrentPrinter();
  ~TCurrentPrinter();
  TCurrentPrinter(const TCurrentPrinter&) = delete;
  TCurrentPrinter& operator=(const TCurrentPrinter&) = delete;

  QPrinter& Printer();
  // Whether there is something to print on: a printer the printing system knows, or a file.
  bool Available();

  // The standard print dialog, showing the current choice; the printer chosen there becomes the
  // current one. True when the user confirmed it; a cancelled dialog changes nothing.
  bool Select();
  // The standard page setup dialog for the current printer. A PDF file, or no printer at all,
  // has no settings of its own: that is said instead.
  bool SetupPage();
  // The standard preview window with that title; paint draws the pages onto the printer it is
  // given. Its print button prints on the current printer after the print dialog; its page
  // orientation and page setup buttons are hidden, since paint fixes the page. Returns when the
  // user closes the window.
  void Preview(const QString& title, const std::function<void(QPrinter& printer)>& paint);

 private:
  // What the print dialog chose: a printer of the printing system, or a file.
  struct TChoice {
    QPrinter::OutputFormat Format = QPrinter::NativeFormat;
    QString PrinterName;
    QString FileName;
  };
  TChoice Current();
  void Restore(const TChoice& choice);
  // The dialog picks a printer of its own when it opens; it is shown the current choice again.
  static void ShowChoice(QPrintDialog& dialog, const TChoice& choice);
  bool Select(QWidget* owner);

  std::unique_ptr<QPrinter> printer_;
};

}  // namespace kolbrix::platform
