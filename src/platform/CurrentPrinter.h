#pragma once

#include <functional>
#include <memory>

#include <QString>

class QPrinter;

namespace kolbrix::platform {

// The printer the program prints on and the standard dialogs over it. At first it is the
// default printer of the printing system (CUPS), looked up when it is first needed; the print
// dialog can choose another one, or a PDF file.
class TCurrentPrinter {
 public:
  TCurrentPrinter();
  ~TCurrentPrinter();
  TCurrentPrinter(const TCurrentPrinter&) = delete;
  TCurrentPrinter& operator=(const TCurrentPrinter&) = delete;

  QPrinter& Printer();
  // Whether there is something to print on: a printer the printing system knows, or a file.
  bool Available();

  // The standard print dialog; the printer chosen there becomes the current one. True when
  // the user confirmed it.
  bool Select();
  // The standard page setup dialog for the current printer.
  bool SetupPage();
  // The standard preview window with that title; paint draws the pages onto the printer it is
  // given. Returns when the user closes the window.
  void Preview(const QString& title, const std::function<void(QPrinter& printer)>& paint);

 private:
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace kolbrix::platform
