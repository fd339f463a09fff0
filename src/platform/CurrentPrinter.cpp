#include "platform/CurrentPrinter.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "platform/Application.h"

namespace kolbrix::platform {

namespace {

QWidget* DialogOwner() { return TApplication::Instance()->MainForm(); }

}  // namespace

TCurrentPrinter::TCurrentPrinter() = default;

TCurrentPrinter::~TCurrentPrinter() = default;

QPrinter& TCurrentPrinter::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

bool TCurrentPrinter::Available() {
  QPrinter& printer = Printer();
  if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
  return printer.isValid();
}

bool TCurrentPrinter::Select() {
  QPrintDialog dialog(&Printer(), DialogOwner());
  return dialog.exec() == QDialog::Accepted;
}

bool TCurrentPrinter::SetupPage() {
  QPageSetupDialog dialog(&Printer(), DialogOwner());
  return dialog.exec() == QDialog::Accepted;
}

void TCurrentPrinter::Preview(const QString& title, const std::function<void(QPrinter&)>& paint) {
  QPrintPreviewDialog dialog(&Printer(), DialogOwner());
  dialog.setWindowTitle(title);
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&paint](QPrinter* printer) { paint(*printer); });
  dialog.exec();
}

}  // namespace kolbrix::platform
