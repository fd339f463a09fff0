/*
 * Draws a picture centred in the widget and turns a left press and a left release inside it into
 * one callback. The press is remembered in a flag that the release reads and clears.
 */
#include "widgets/ToolPicture.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

namespace kolbrix::widgets {

TToolPicture::TToolPicture(QWidget* parent, const QPixmap& picture) : QWidget(parent), picture_(picture) {
  setCursor(Qt::PointingHandCursor);
}

void TToolPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap shown = isEnabled() ? picture_ : QIcon(picture_).pixmap(picture_.size(), QIcon::Disabled);
  const QPoint origin((width() - shown.width()) / 2, (height() - shown.height()) / 2);
  painter.drawPixmap(origin, shown);
}

// Pressing another button during a left press clears the flag, so that click is dropped.
void TToolPicture::mousePressEvent(QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

void TToolPicture::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click && OnClick) OnClick();
}

}  // namespace kolbrix::widgets
