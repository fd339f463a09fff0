/*
 * Paints a frame along its own edge and lets the mouse reach whatever lies beneath.
 */
#include "widgets/BorderLabel.h"

#include <QPainter>

namespace kolbrix::widgets {

TLabelBorder::TLabelBorder(QWidget* parent, QColor border) : QWidget(parent), border_(border) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TLabelBorder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(border_);
  // A one-pixel pen covers one pixel more than the rectangle's size.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace kolbrix::widgets
