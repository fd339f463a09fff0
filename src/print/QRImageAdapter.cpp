/*
 * Paints one picture item of a report band onto a QPainter. The layout function gets the picture's
 * size, the screen's resolution and the device's resolution, and answers with a box, a target and
 * a way to draw. Print then either fills the box with the item's colour or draws the picture into
 * the target.
 */
#include "print/QRImageAdapter.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>

#include "formats/core/Bitmap.h"
#include "platform/BitmapImage.h"

namespace kolbrix::print {

using view::TReportImageDraw;

namespace {

constexpr double kDesignPixelsPerInch = 96;

// The resolution pictures have on this screen, which fixes their natural size on paper.
double ScreenPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchX() : kDesignPixelsPerInch;
}

QRect ToQRect(const formats::TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

void TQRImageAdapter::Print(QPainter& painter, double bandLeft, double bandTop) const {
  const QPaintDevice& device = *painter.device();
  const view::TReportDevice pixels{static_cast<double>(device.logicalDpiX()),
                                   static_cast<double>(device.logicalDpiY())};
  const formats::TGraphic* graphic = picture_.Graphic();
  const bool empty = !graphic || graphic->Empty();
  const view::TReportImagePrint place =
      view::ReportImagePrintRect(Item, bandLeft, bandTop, empty ? 0 : graphic->Width(), empty ? 0 : graphic->Height(),
                                 ScreenPixelsPerInch(), pixels);
  // The graphic may be null when the box is filled, so this branch has to return before the code
  // below dereferences it.
  if (place.Draw == TReportImageDraw::FillBox) {
    painter.fillRect(ToQRect(place.Box),
                     QColor(formats::GetRValue(Color), formats::GetGValue(Color), formats::GetBValue(Color)));
    return;
  }
  // Declared out here so that it lives until the image is drawn, since the image may refer to its
  // pixels.
  formats::TBitmap scratch;
  const QImage image = platform::BitmapImage(platform::BitmapOf(*graphic, scratch));
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // A PDF file would otherwise hold the picture recompressed as JPEG, blurring text and edges.
  painter.setRenderHint(QPainter::LosslessImageRendering);
  // A picture at its natural size can be larger than its box; the clip cuts off what sticks out,
  // and restore lifts it again.
  if (place.Draw == TReportImageDraw::NaturalSize) painter.setClipRect(ToQRect(place.Box));
  painter.drawImage(ToQRect(place.Target), image);
  painter.restore();
}

}  // namespace kolbrix::print
