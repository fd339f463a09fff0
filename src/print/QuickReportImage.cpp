#include "print/QuickReportImage.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "formats/core/Exceptions.h"
#include "platform/CurrentPrinter.h"

namespace kolbrix::print {

namespace {

constexpr double kUnitsPerMillimetre = 10;  // report units are tenths of a millimetre
constexpr double kBandLeft = TQuickReportImage::kMarginMillimetres * kUnitsPerMillimetre;
constexpr double kBandTop = TQuickReportImage::kMarginMillimetres * kUnitsPerMillimetre;

}  // namespace

TQuickReportImage::TQuickReportImage() {
  QRImage1.Item = {{.Stretch = true, .Center = true}, 103.1875, 116.41666666666667, 1693.3333333333333, 2540.0};
}

void TQuickReportImage::DrawPage(QPaintDevice& device) const {
  QPainter painter;
  if (!painter.begin(&device)) throw formats::Exception("L'impression de la page n'a pas pu commencer.");
  QRImage1.Print(painter, kBandLeft, kBandTop);
  painter.end();
}

void TQuickReportImage::PreparePrinter(QPrinter& printer) const {
  const QMarginsF margins(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres, kMarginMillimetres);
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Millimeter));
  // Positions on the page are measured from the paper's corner, whatever the printer cannot reach.
  printer.setFullPage(true);
  printer.setCopyCount(1);
  printer.setDuplex(QPrinter::DuplexNone);
  printer.setPrintRange(QPrinter::AllPages);
  printer.setDocName(QString::fromUtf8(kReportTitle).trimmed());
}

void TQuickReportImage::Preview(platform::TCurrentPrinter& printer) const {
  PreparePrinter(printer.Printer());
  // The preview's own orientation and page buttons do not change the page.
  printer.Preview(QString::fromUtf8(kReportTitle), [this](QPrinter& target) {
    PreparePrinter(target);
    DrawPage(target);
  });
}

void TQuickReportImage::Print(platform::TCurrentPrinter& printer) const {
  if (!printer.Available()) return;
  PreparePrinter(printer.Printer());
  DrawPage(printer.Printer());
}

}  // namespace kolbrix::print
