/*
 * Draws a vertical gauge for a stored position. SetPosition limits and stores the value and
 * schedules a repaint; painting then lays the body, the lit blocks from the bottom up and a last
 * shine over one another, so the drawing order matters. Colours are worked out on every paint from
 * the palette and the two end colours.
 */
#include "widgets/BarGauge.h"

#include <algorithm>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kolbrix::widgets {

namespace {

constexpr int kInset = 5;
constexpr qreal kBodyRadius = 12;
constexpr qreal kBlockRadius = 4;

// Across a cylinder: dark at the sides, brightest a little left of the middle.
QLinearGradient CylinderShading(const QRectF& rect, const QColor& color) {
  QLinearGradient shading(rect.topLeft(), rect.topRight());
  shading.setColorAt(0, color.darker(170));
  shading.setColorAt(0.35, color.lighter(135));
  shading.setColorAt(0.6, color);
  shading.setColorAt(1, color.darker(190));
  return shading;
}

// The glass: a soft white shine over the left half of a shape.
QLinearGradient GlassShine(const QRectF& rect) {
  QLinearGradient shine(rect.topLeft(), rect.topRight());
  shine.setColorAt(0, QColor(255, 255, 255, 40));
  // The white is strongest here and fades to nothing at 0.55; past that stop the gradient stays
  // transparent, so the right side keeps its own shading.
  shine.setColorAt(0.3, QColor(255, 255, 255, 150));
  shine.setColorAt(0.55, QColor(255, 255, 255, 0));
  return shine;
}

}  // namespace

TQProgressBar::TQProgressBar(QWidget* parent, QColor bottomColor, QColor topColor)
    : QWidget(parent), bottomColor_(bottomColor), topColor_(topColor) {}

void TQProgressBar::SetPosition(int position) {
  position = std::clamp(position, 0, kMaximum);
  // Compared after limiting, so 120 on a gauge already at 100 repaints nothing.
  if (position == position_) return;
  position_ = position;
  update();
}

QColor TQProgressBar::BlockColor(int block) const {
  // Block 0 gives t = 0, block 7 gives 0.5 and block 14 gives 1, so the end blocks have exactly
  // the end colours.
  const qreal t = static_cast<qreal>(block) / (kBlocks - 1);
  return QColor::fromRgbF(bottomColor_.redF() + (topColor_.redF() - bottomColor_.redF()) * t,
                          bottomColor_.greenF() + (topColor_.greenF() - bottomColor_.greenF()) * t,
                          bottomColor_.blueF() + (topColor_.blueF() - bottomColor_.blueF()) * t);
}

void TQProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor face = palette().color(QPalette::Button);
  const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(face.darker(150));
  painter.setBrush(CylinderShading(body, face));
  painter.drawRoundedRect(body, kBodyRadius, kBodyRadius);

  const qreal blockWidth = width() - 2 * kInset;
  // The gaps come off before dividing: a height of 216 leaves 216 - 10 - 56 = 150, or 10 per
  // block.
  const qreal blockHeight = (height() - 2.0 * kInset - (kBlocks - 1) * kBlockSpacing) / kBlocks;
  painter.setPen(Qt::NoPen);
  for (int block = 0; block < LitBlocks(); ++block) {
    // At that height block 0 starts at 201 and block 14 at 5, exactly the inset.
    const qreal top = height() - kInset - (block + 1) * blockHeight - block * kBlockSpacing;
    const QRectF shape(kInset, top, blockWidth, blockHeight);
    painter.setBrush(CylinderShading(shape, BlockColor(block)));
    painter.drawRoundedRect(shape, kBlockRadius, kBlockRadius);
    painter.setBrush(GlassShine(shape));
    painter.drawRoundedRect(shape.adjusted(1, 1, -1, -blockHeight / 2), kBlockRadius, kBlockRadius);
  }
  painter.setBrush(GlassShine(body));
  painter.drawRoundedRect(body.adjusted(3, 3, -3, -3), kBodyRadius, kBodyRadius);
}

}  // namespace kolbrix::widgets
