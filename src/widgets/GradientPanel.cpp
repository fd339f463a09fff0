/*
 * Paints a vertical gradient and then a two-pixel frame over it. The frame colours come from the
 * palette, so they follow the colour scheme, while the gradient keeps the colours given at
 * construction.
 */
#include "widgets/GradientPanel.h"

#include <QLinearGradient>
#include <QPainter>

namespace kolbrix::widgets {

TGPanel::TGPanel(QWidget* parent, QColor from, QColor to) : QWidget(parent), from_(from), to_(to) {
  setCursor(Qt::ArrowCursor);
}

void TGPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, from_);
  gradient.setColorAt(1, to_);
  painter.fillRect(rect(), gradient);
  const QColor light = palette().color(QPalette::Light);
  const QColor dark = palette().color(QPalette::Dark);
  const QRect outer = rect();
  const QRect inner = outer.adjusted(1, 1, -1, -1);
  // Lowered outside: dark top-left, light bottom-right; raised inside the other way round.
  painter.setPen(dark);
  // QRect corners are the last pixels inside, so these lines stay within the widget.
  painter.drawLine(outer.topLeft(), outer.topRight());
  painter.drawLine(outer.topLeft(), outer.bottomLeft());
  painter.setPen(light);
  // Drawn after the dark lines, so the two shared corners end light; on the inner frame they end
  // dark.
  painter.drawLine(outer.bottomLeft(), outer.bottomRight());
  painter.drawLine(outer.topRight(), outer.bottomRight());
  painter.drawLine(inner.topLeft(), inner.topRight());
  painter.drawLine(inner.topLeft(), inner.bottomLeft());
  painter.setPen(dark);
  painter.drawLine(inner.bottomLeft(), inner.bottomRight());
  painter.drawLine(inner.topRight(), inner.bottomRight());
}

}  // namespace kolbrix::widgets
