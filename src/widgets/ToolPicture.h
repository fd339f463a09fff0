#pragma once

#include <functional>

#include <QPixmap>
#include <QWidget>

namespace kolbrix::widgets {

// A clickable picture of a toolbar: drawn as it is, under the mouse and pressed alike, with the
// hand cursor and no tooltip. A disabled picture is drawn greyed and does not react.
class TToolPicture : public QWidget {
 public:
  TToolPicture(QWidget* parent, const QPixmap& picture);

  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPixmap picture_;
  bool pressed_ = false;
};

}  // namespace kolbrix::widgets
