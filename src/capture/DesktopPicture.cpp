#include "capture/DesktopPicture.h"

#include <QMouseEvent>
#include <QPainter>

#include "formats/core/Bitmap.h"
#include "platform/BitmapImage.h"

namespace kolbrix::capture {

TDesktopPicture::TDesktopPicture(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

double TDesktopPicture::PixelRatio() const { return devicePixelRatioF(); }

void TDesktopPicture::SizeToPicture() {
  const formats::TGraphic* graphic = picture_.Graphic();
  image_ = graphic ? platform::BitmapImage(picture_.Bitmap()) : QImage();
  image_.setDevicePixelRatio(PixelRatio());
  resize(image_.deviceIndependentSize().toSize());
  update();
}

QRegion TDesktopPicture::Outline(const QRect& rect) {
  QRegion outline(rect.adjusted(-1, -1, 1, 1));
  if (rect.width() > 2 && rect.height() > 2) outline -= QRegion(rect.adjusted(1, 1, -1, -1));
  return outline;
}

void TDesktopPicture::SetFocusRect(std::optional<QRect> rect) {
  if (focusRect_) update(Outline(*focusRect_));
  focusRect_ = rect;
  if (focusRect_) update(Outline(*focusRect_));
}

void TDesktopPicture::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::black);
  painter.drawImage(
      event->rect().topLeft(), image_,
      QRectF(QPointF(event->rect().topLeft()) * PixelRatio(), QSizeF(event->rect().size()) * PixelRatio()));
  if (!focusRect_ || focusRect_->isEmpty()) return;
  // Every other pixel of the frame inverted, as a focus rectangle is drawn.
  QPen dots(Qt::white, 0);
  dots.setDashPattern({1, 1});
  painter.setPen(dots);
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.drawRect(focusRect_->adjusted(0, 0, -1, -1));
}

void TDesktopPicture::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnMouseDown) OnMouseDown(event->position().toPoint());
}

void TDesktopPicture::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(event->position().toPoint());
}

void TDesktopPicture::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnMouseUp) OnMouseUp(event->position().toPoint());
}

}  // namespace kolbrix::capture
