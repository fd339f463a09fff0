#pragma once

#include <QColor>
#include <QWidget>

namespace kolbrix::widgets {

// A transparent label without text that draws a solid one-pixel border.
class TLabelBorder : public QWidget {
 public:
  TLabelBorder(QWidget* parent, QColor border);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor border_;
};

}  // namespace kolbrix::widgets
