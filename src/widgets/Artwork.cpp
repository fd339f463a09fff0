/*
 * Paints small pictures with QPainter at the size asked for: a lens emblem, a name logo, labelled
 * sample scenes and a zone-selection picture. Each public function makes its own pixmap, paints it
 * from back to front, since later shapes cover earlier ones, and returns it. The only thing the
 * calls share is a constant table of scene palettes. Most measures are fractions of the size,
 * while label, shadow and letter spacing are in fixed pixels.
 */
#include "widgets/Artwork.h"

#include <cmath>
#include <numbers>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace kolbrix::widgets {

namespace {

constexpr int kBlades = 6;

// A new QPixmap holds undefined pixels, so pictures that don't cover their whole area must be
// cleared first.
QPixmap TransparentPixmap(QSize size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A scene's colours: sky, ground and a light.
struct TScenePalette {
  QColor Sky;
  QColor Ground;
  // Used by the landscape only; the tiles alternate the other two colours.
  QColor Light;
};

// The 4 in FormatSample's scene choice must match this table's length: with five entries, indices
// 0 and 5 would both give the first palette as a landscape.
const TScenePalette kScenePalettes[] = {
    {QColor(84, 140, 214), QColor(76, 150, 72), QColor(255, 214, 80)},
    {QColor(240, 150, 90), QColor(120, 70, 110), QColor(255, 240, 200)},
    {QColor(40, 50, 110), QColor(30, 90, 110), QColor(235, 235, 250)},
    {QColor(150, 200, 230), QColor(200, 170, 90), QColor(255, 255, 255)},
};

void DrawLandscape(QPainter& painter, QSize size, const TScenePalette& colours) {
  QLinearGradient sky(0, 0, 0, size.height());
  sky.setColorAt(0, colours.Sky.lighter(130));
  sky.setColorAt(1, colours.Sky.darker(110));
  painter.fillRect(QRect(QPoint(0, 0), size), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colours.Light);
  // Both radii come from the height, so the light stays round in a picture of any proportions.
  painter.drawEllipse(QPointF(size.width() * 0.72, size.height() * 0.3), size.height() * 0.13, size.height() * 0.13);
  QPainterPath hills;
  hills.moveTo(0, size.height() * 0.7);
  // The first control point lies above the line and the second below it, which makes a rise on the
  // left and a dip on the right.
  hills.cubicTo(size.width() * 0.3, size.height() * 0.45, size.width() * 0.55, size.height() * 0.85, size.width(),
                size.height() * 0.6);
  hills.lineTo(size.width(), size.height());
  hills.lineTo(0, size.height());
  painter.setBrush(colours.Ground);
  painter.drawPath(hills);
}

void DrawTiles(QPainter& painter, QSize size, const TScenePalette& colours) {
  const int tile = size.height() / 6;
  for (int y = 0; y * tile < size.height(); ++y)
    for (int x = 0; x * tile < size.width(); ++x) {
      // Grows from 0 at the top left to at most 1, so the tiles brighten from 100 to at most 160
      // percent along the diagonal. At 120 x 90 a tile is 15 pixels and the last one has t = (7 +
      // 5) / (8 + 6), about 0.86.
      const qreal t = static_cast<qreal>(x + y) / (size.width() / tile + size.height() / tile);
      const QColor colour = (x + y) % 2 ? colours.Sky.lighter(100 + static_cast<int>(60 * t))
                                        : colours.Ground.lighter(100 + static_cast<int>(60 * t));
      painter.fillRect(x * tile, y * tile, tile, tile, colour);
    }
}

}  // namespace

QPixmap LensEmblem(int size, QColor tint) {
  QPixmap pixmap = TransparentPixmap(QSize(size, size));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(size / 2.0, size / 2.0);
  // With half the pen's width added, the ring reaches 0.46 + 0.025 = 0.485 of the size, just
  // inside the pixmap's edge at 0.5.
  const qreal outer = size * 0.46, inner = size * 0.3;
  QColor ring = tint;
  ring.setAlpha(22);
  painter.setPen(QPen(ring, size * 0.05));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, outer, outer);
  // The blades: each one a line from the ring to the opening, turned a sixth of a turn.
  QColor blade = tint;
  blade.setAlpha(18);
  painter.setPen(QPen(blade, size * 0.012));
  for (int i = 0; i < kBlades; ++i) {
    // The extra 0.6 radians below makes each line end about 94 degrees past its start, so it
    // passes beside the centre instead of pointing at it.
    const double a = 2 * std::numbers::pi * i / kBlades, b = a + 2 * std::numbers::pi / kBlades;
    painter.drawLine(centre + QPointF(std::cos(a), std::sin(a)) * (outer - size * 0.03),
                     centre + QPointF(std::cos(b + 0.6), std::sin(b + 0.6)) * inner * 0.55);
  }
  QRadialGradient glass(centre, inner);
  glass.setColorAt(0, QColor(255, 255, 255, 0));
  QColor edge = tint;
  edge.setAlpha(16);
  glass.setColorAt(1, edge);
  painter.setPen(Qt::NoPen);
  painter.setBrush(glass);
  painter.drawEllipse(centre, inner, inner);
  return pixmap;
}

QPixmap KolbrixLogo(QSize size) {
  QPixmap pixmap = TransparentPixmap(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  // The letters follow the height alone, so a narrow size would cut the name off at both sides.
  font.setPixelSize(size.height() / 2);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  QPainterPath name;
  name.addText(0, 0, font, QStringLiteral("KOLBRIX"));
  // The text's baseline is at y = 0, so the top is negative and has to be subtracted when
  // centring. With a height of 100 and bounds from -36 to 0, the shift is 32 + 36 = 68 and the
  // letters span 32 to 68.
  const QRectF bounds = name.boundingRect();
  name.translate((size.width() - bounds.width()) / 2 - bounds.left(),
                 (size.height() - bounds.height()) / 2 - bounds.top());
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 60));
  painter.drawPath(name.translated(2, 2));
  QLinearGradient fill(0, size.height() * 0.25, 0, size.height() * 0.75);
  fill.setColorAt(0, QColor(178, 34, 34));
  fill.setColorAt(1, QColor(240, 128, 40));
  painter.setBrush(fill);
  painter.setPen(QPen(QColor(110, 20, 20), 1));
  painter.drawPath(name);
  return pixmap;
}

QPixmap FormatSample(int index, const QString& formatName, QSize size) {
  // Needs no clearing, because either scene covers the whole area.
  QPixmap pixmap(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Going four indices on keeps the palette but swaps the scene: 1 gives 1 + 0, odd, so tiles, and
  // 5 gives 5 + 1, even, so a landscape.
  const TScenePalette& colours = kScenePalettes[index % std::size(kScenePalettes)];
  // Every palette once as a landscape and once as tiles.
  if ((index + index / 4) % 2 == 0)
    DrawLandscape(painter, size, colours);
  else
    DrawTiles(painter, size, colours);
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  font.setPixelSize(13);
  // Must be set before the label is measured, as the metrics are those of the painter's current
  // font.
  painter.setFont(font);
  const QRect label(4, size.height() - 20, painter.fontMetrics().horizontalAdvance(formatName) + 8, 16);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 140));
  painter.drawRoundedRect(label, 3, 3);
  painter.setPen(Qt::white);
  painter.drawText(label, Qt::AlignCenter, formatName);
  painter.setPen(QColor(0, 0, 0, 90));
  painter.setBrush(Qt::NoBrush);
  // The half-pixel offset centres the one-pixel line on the outermost pixels; on whole coordinates
  // antialiasing would smear it over two.
  painter.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
  return pixmap;
}

QPixmap ZoneSelectionPicture(int size) {
  QPixmap pixmap = TransparentPixmap(QSize(size, size));
  QPainter painter(&pixmap);
  const QColor ink(0x2e, 0x34, 0x36);
  const qreal unit = size / 16.0;
  // The zone: a dotted frame from the top left to where the cross-hair drags it.
  QPen dotted(ink, unit);
  dotted.setDashPattern({2, 1});
  // The default square cap would lengthen each dash by half a pen width at both ends and close the
  // one-width gaps.
  dotted.setCapStyle(Qt::FlatCap);
  painter.setPen(dotted);
  // Drawn before antialiasing is switched on, which keeps the frame's edges sharp.
  painter.drawRect(QRectF(1.5 * unit, 1.5 * unit, 9 * unit, 8 * unit));
  // The cross-hair at its bottom right corner.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ink, 1.5 * unit, Qt::SolidLine, Qt::RoundCap));
  // The frame's far corner: 1.5 + 9 and 1.5 + 8 units. Change it together with the rectangle
  // above.
  const QPointF corner(10.5 * unit, 9.5 * unit);
  painter.drawLine(corner + QPointF(0, -2.5 * unit), corner + QPointF(0, 5 * unit));
  painter.drawLine(corner + QPointF(-2.5 * unit, 0), corner + QPointF(5 * unit, 0));
  return pixmap;
}

}  // namespace kolbrix::widgets
