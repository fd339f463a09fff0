#pragma once

#include <QColor>
#include <QWidget>

namespace kolbrix::widgets {

// A panel filled with a vertical gradient, framed by a lowered outer and a raised inner bevel.
class TGPanel : public QWidget {
 public:
  TGPanel(QWidget* parent, QColor from, QColor to);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor from_;
  QColor to_;
};

}  // namespace kolbrix::widgets
