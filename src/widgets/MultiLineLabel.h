#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace kolbrix::widgets {

// Lines of text one under the other, on a filling colour or on none.
class TLabelExtra : public QWidget {
  Q_OBJECT

 public:
  // The label is as high as its lines; a line wider than the label shrinks the font until every
  // line fits.
  TLabelExtra(QWidget* parent, const QStringList& lines, QColor filling = QColor());

  void SetGeometry(QPoint at, int width);
  // The line pitch of the 11-pixel interface font, whatever font the desktop puts in its place.
  static constexpr int kLineHeight = 13;
  static constexpr int kSmallestPixelSize = 8;

  const QStringList& Lines() const { return lines_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList lines_;
  QColor filling_;
};

}  // namespace kolbrix::widgets
