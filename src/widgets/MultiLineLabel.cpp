#include "widgets/MultiLineLabel.h"

#include <algorithm>

#include <QPainter>

namespace kolbrix::widgets {

TLabelExtra::TLabelExtra(QWidget* parent, const QStringList& lines, QColor filling)
    : QWidget(parent), lines_(lines), filling_(filling) {}

void TLabelExtra::SetGeometry(QPoint at, int width) {
  // A line wider than its column, in a font wider than the one it was laid out for, takes a
  // smaller font rather than the room of the next column.
  QFont shrunk = font();
  const auto widest = [&] {
    int longest = 0;
    for (const QString& line : lines_) longest = std::max(longest, QFontMetrics(shrunk).horizontalAdvance(line));
    return longest;
  };
  while (widest() > width && shrunk.pixelSize() > kSmallestPixelSize) shrunk.setPixelSize(shrunk.pixelSize() - 1);
  setFont(shrunk);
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
