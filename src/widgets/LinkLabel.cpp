/*
 * Draws a link whose look follows the mouse, and opens its address on a full left click. Entering
 * and leaving only set a flag and request a repaint, which picks the font and colour.
 */
#include "widgets/LinkLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>

namespace kolbrix::widgets {

TAsUrlLabel::TAsUrlLabel(QWidget* parent, const QString& caption, const QUrl& address)
    : QWidget(parent), NormalFont(font()), HoverFont(font()), caption_(caption), address_(address) {
  setCursor(Qt::PointingHandCursor);
}

void TAsUrlLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QFont shown = hovered_ ? HoverFont : NormalFont;
  // Set both ways on the copy, so an underline in NormalFont isn't drawn either.
  shown.setUnderline(hovered_);
  painter.setFont(shown);
  painter.setPen(hovered_ ? HoverColor : NormalColor);
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, caption_);
}

void TAsUrlLabel::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void TAsUrlLabel::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void TAsUrlLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  if (!pressed_) event->ignore();
}

void TAsUrlLabel::mouseReleaseEvent(QMouseEvent* event) {
  // The press must have begun here and the release must still be inside, so dragging off the label
  // cancels the click.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) QDesktopServices::openUrl(address_);
}

}  // namespace kolbrix::widgets
