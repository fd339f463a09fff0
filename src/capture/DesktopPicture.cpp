/*
 * Paints one part of a picture stretched over the control and reports the left-button drag in
 * desktop coordinates. ShowPart sets the image, part and origin that painting and the mouse
 * handlers rely on. SetFocusRect only schedules repaints; paintEvent lays the picture down afresh
 * before inverting the frame, so an old frame never shows through.
 */
#include "capture/DesktopPicture.h"

#include <QMouseEvent>
#include <QPainter>

namespace kolbrix::capture {

TDesktopPicture::TDesktopPicture(QWidget* parent) : QWidget(parent) {
  // Qt clears no background under this attribute, so paintEvent must fill every pixel it is asked
  // for.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TDesktopPicture::ShowPart(const QImage& picture, const QRectF& part, const QRect& onDesktop) {
  image_ = picture;
  part_ = part;
  origin_ = onDesktop.topLeft();
  resize(onDesktop.size());
  update();
}

// A 10 by 10 rectangle gives a 12 by 12 block less its inner 8 by 8; at 2 pixels or less there is
// no inside to leave out.
QRegion TDesktopPicture::Outline(const QRect& rect) {
  QRegion outline(rect.adjusted(-1, -1, 1, 1));
  if (rect.width() > 2 && rect.height() > 2) outline -= QRegion(rect.adjusted(1, 1, -1, -1));
  return outline;
}

void TDesktopPicture::SetFocusRect(std::optional<QRect> rect) {
  // The old outline is invalidated before focusRect_ changes, or its dots would stay on screen.
  if (focusRect_) update(Outline(*focusRect_));
  focusRect_ = rect;
  if (focusRect_) update(Outline(*focusRect_));
}

void TDesktopPicture::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect target = event->rect();
  painter.fillRect(target, Qt::black);
  if (!image_.isNull() && width() > 0 && height() > 0) {
    // Nearest pixels: where the picture is denser than this screen (a monitor of scale 1 in a
    // picture of scale 2), its pixels were repeated to be so.
    const double xScale = part_.width() / width(), yScale = part_.height() / height();
    // Only the exposed area is drawn: a part 200 wide on a control 100 wide has xScale 2, so
    // target left 10 reads from 20 pixels into the part.
    painter.drawImage(QRectF(target), image_,
                      QRectF(part_.left() + target.left() * xScale, part_.top() + target.top() * yScale,
                             target.width() * xScale, target.height() * yScale));
  }
  if (!focusRect_ || focusRect_->isEmpty()) return;
  // Every other pixel of the frame inverted, as a focus rectangle is drawn.
  QPen dots(Qt::white, 0);
  dots.setDashPattern({1, 1});
  painter.setPen(dots);
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // This pen draws one pixel beyond the rectangle's width and height, hence the trim.
  painter.drawRect(focusRect_->adjusted(0, 0, -1, -1));
}

QPoint TDesktopPicture::OnDesktop(const QMouseEvent& event) const { return origin_ + event.position().toPoint(); }

void TDesktopPicture::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnMouseDown) OnMouseDown(OnDesktop(*event));
}

void TDesktopPicture::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(OnDesktop(*event));
}

void TDesktopPicture::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnMouseUp) OnMouseUp(OnDesktop(*event));
}

}  // namespace kolbrix::capture
