/*
 * Paints a caption in white over a gradient from its own colour to the button face.
 */
#include "widgets/GradientLabel.h"

#include <QLinearGradient>
#include <QPainter>

namespace kolbrix::widgets {

TGradLabel::TGradLabel(QWidget* parent, const QString& caption, QColor from)
    : QWidget(parent), caption_(caption), from_(from) {}

void TGradLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // At a width of 200 the gradient ends at 150; the rest keeps the last colour.
  QLinearGradient gradient(0, 0, width() * kGradientShare, 0);
  gradient.setColorAt(0, from_);
  gradient.setColorAt(1, palette().color(QPalette::Button));
  painter.fillRect(rect(), gradient);
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, caption_);
}

}  // namespace kolbrix::widgets
