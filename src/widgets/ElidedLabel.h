#pragma once

#include <QLabel>

namespace kolbrix::widgets {

// A one-line text that keeps its place: a text wider than the label shows its start and its end
// with an ellipsis in the middle, and the whole text as its tooltip. text() is always the whole
// text.
class TElidedLabel : public QLabel {
 public:
  explicit TElidedLabel(QWidget* parent);

  // The text as drawn: the whole text when it fits.
  QString ShownText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kolbrix::widgets
