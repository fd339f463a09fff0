/*
 * Holds one QPrinter and runs the standard dialogs on it. Printer() makes it on first use and the
 * other methods go through it, so a choice confirmed in Select holds for later printing. Select
 * brackets the dialog with Current and Restore to undo a cancelled choice, and Preview sends its
 * print button through Select as well.
 */
#include "platform/CurrentPrinter.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>

#include "platform/MessageDialogs.h"
#include "platform/ProgramWindow.h"

namespace kolbrix::platform {

namespace {

const char* const kNothingToSetUp =
    "Aucune imprimante à configurer : la page est imprimée en A4 portrait, aux marges de 10 mm.";

QWidget* DialogOwner() { return MainForm(); }

// A button of the standard preview window, found by the toolkit's own text for it.
QAction* PreviewButton(QPrintPreviewDialog& preview, const char* name) {
  // The caption is translated just as the toolkit does it, so the match works in whichever
  // language is loaded. Callers must allow for null when no caption matches.
  const QString text = QCoreApplication::translate("QPrintPreviewDialog", name);
  for (QAction* action : preview.findChildren<QAction*>())
    if (action->text() == text) return action;
  return nullptr;
}

}  // namespace

TCurrentPrinter::TCurrentPrinter() = default;

TCurrentPrinter::~TCurrentPrinter() = default;

QPrinter& TCurrentPrinter::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

bool TCurrentPrinter::Available() {
  QPrinter& printer = Printer();
  // PDF output counts as valid even without a target, so here the file name decides.
  if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
  return printer.isValid();
}

TCurrentPrinter::TChoice TCurrentPrinter::Current() {
  const QPrinter& printer = Printer();
  return {printer.outputFormat(), printer.printerName(), printer.outputFileName()};
}

void TCurrentPrinter::Restore(const TChoice& choice) {
  QPrinter& printer = Printer();
  if (choice.Format == QPrinter::NativeFormat) {
    // An empty file name also switches QPrinter from PDF back to native output.
    printer.setOutputFileName({});
    printer.setPrinterName(choice.PrinterName);
  } else {
    printer.setOutputFormat(choice.Format);
    printer.setOutputFileName(choice.FileName);
  }
}

void TCurrentPrinter::ShowChoice(QPrintDialog& dialog, const TChoice& choice) {
  if (choice.Format != QPrinter::PdfFormat || choice.FileName.isEmpty()) return;
  // The file is the dialog's last printer, named in its output field.
  auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
  // These object names are internals of Qt's dialog, not its interface. If either is absent, the
  // dialog simply opens without the file shown.
  auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
  if (!printers || !fileName) return;
  printers->setCurrentIndex(printers->count() - 1);
  fileName->setText(choice.FileName);
}

bool TCurrentPrinter::Select() { return Select(DialogOwner()); }

bool TCurrentPrinter::Select(QWidget* owner) {
  const TChoice before = Current();
  QPrintDialog dialog(&Printer(), owner);
  // Opening the dialog has already moved the printer onto the dialog's first choice.
  Restore(before);
  ShowChoice(dialog, before);
  // The dialog works on the shared printer itself, so an accepted choice needs no copying back.
  if (dialog.exec() == QDialog::Accepted) return true;
  Restore(before);
  return false;
}

bool TCurrentPrinter::SetupPage() {
  if (Printer().outputFormat() != QPrinter::NativeFormat || !Printer().isValid()) {
    MessageDlgCentre(kNothingToSetUp, mtInformation, {mbOK});
    return false;
  }
  QPageSetupDialog dialog(&Printer(), DialogOwner());
  return dialog.exec() == QDialog::Accepted;
}

void TCurrentPrinter::Preview(const QString& title, const std::function<void(QPrinter&)>& paint) {
  QPrintPreviewDialog dialog(&Printer(), DialogOwner());
  dialog.setWindowTitle(title);
  // Capturing paint by reference works because exec below returns before paint goes out of scope.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&paint](QPrinter* printer) { paint(*printer); });
  for (const char* fixed : {"Portrait", "Landscape", "Page setup"})
    if (QAction* button = PreviewButton(dialog, fixed)) button->setVisible(false);
  if (QAction* print = PreviewButton(dialog, "Print")) {
    // Without this the toolkit's own print slot would run as well, and one click would act twice.
    QObject::disconnect(print, &QAction::triggered, &dialog, nullptr);
    QObject::connect(print, &QAction::triggered, &dialog, [this, &dialog, &paint] {
      // Cancelling goes back to the open preview. A confirmed choice closes it, even when there is
      // nothing to print on and paint is not called.
      if (!Select(&dialog)) return;
      if (Available()) paint(Printer());
      dialog.accept();
    });
  }
  dialog.exec();
}

}  // namespace kolbrix::platform
