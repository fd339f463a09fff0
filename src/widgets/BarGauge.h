#pragma once

#include <QColor>
#include <QWidget>

namespace kolbrix::widgets {

// A vertical bar gauge drawn as a glass cylinder: a rounded body in the button-face colour and a
// column of blocks that light up from the bottom, whole blocks only, the unlit ones not drawn. The
// lit blocks take their colours from a gradient between the bottom and the top colour.
class TQProgressBar : public QWidget {
 public:
  TQProgressBar(QWidget* parent, QColor bottomColor, QColor topColor);

  static constexpr int kBlocks = 15;
  static constexpr int kBlockSpacing = 4;
  static constexpr int kMaximum = 100;
  static constexpr int kInitialPosition = 20;

  int Position() const { return position_; }
  // Limited to 0 ... kMaximum.
  void SetPosition(int position);
  // How many blocks the position lights.
  int LitBlocks() const { return position_ * kBlocks / kMaximum; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor BlockColor(int block) const;

  QColor bottomColor_;
  QColor topColor_;
  int position_ = kInitialPosition;
};

}  // namespace kolbrix::widgets
