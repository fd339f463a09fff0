#include "widgets/MultiLineLabel.h"

#include <algorithm>

#include <QPainter>

namespace kolbrix::widgets {

TLabelExtra::TLabelExtra(QWidget* parent, const QStringList& lines, QColor filling)
    : QWidget(parent), lines_(lines), filling_(filling) {}

void TLabelExtra::SetGeometry(QPoint at, int width) {
  for (const QString& line : lines_) width = std::max(width, fontMetrics().horizontalAdvance(line));
  setGeometry(at.x(), at.y(), width, kLineHeight * static_cast<int>(lines_.size()));
}

void TLabelExtra::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (filling_.isValid()) painter.fillRect(rect(), filling_);
  painter.setPen(Qt::black);
  for (int i = 0; i < lines_.size(); ++i)
    painter.drawText(QRect(0, i * kLineHeight, width(), kLineHeight), Qt::AlignLeft | Qt::AlignVCenter, lines_[i]);
}

}  // namespace kolbrix::widgets
