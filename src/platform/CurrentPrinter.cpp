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

TCurrentPrinter::TCurrentPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TCurrentPrinter::~TCurrentPrinter() = default;

bool TCurrentPrinter::Available() const {
  if (printer_->outputFormat() == QPrinter::PdfFormat) return !printer_->outputFileName().isEmpty();
  return printer_->isValid();
}

bool TCurrentPrinter::Select() {
  QPrintDialog dialog(printer_.get(), DialogOwner());
  return dialog.exec() == QDialog::Accepted;
}

bool TCurrentPrinter::SetupPage() {
  QPageSetupDialog dialog(printer_.get(), DialogOwner());
  return dialog.exec() == QDialog::Accepted;
}

void TCurrentPrinter::Preview(const QString& title, const std::function<void(QPrinter&)>& paint) {
  QPrintPreviewDialog dialog(printer_.get(), DialogOwner());
  dialog.setWindowTitle(title);
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&paint](QPrinter* printer) { paint(*printer); });
  dialog.exec();
}

}  // namespace kolbrix::platform
