/*
 * Shortens the text to the label's width whenever it is painted or hovered over, leaving the
 * stored text whole. Painting and the tooltip use the same shortened text, so they agree after a
 * resize.
 */
#include "widgets/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace kolbrix::widgets {

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {}

QString TElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

bool TElidedLabel::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QLabel::event(event);
  // A difference means something was cut; otherwise a tooltip still showing is taken away.
  if (ShownText() != text())
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
  else
    QToolTip::hideText();
  return true;
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

}  // namespace kolbrix::widgets
