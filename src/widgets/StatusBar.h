#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

namespace kolbrix::widgets {

// A status line with the date on the left, the time on the right and the main text between.
// It takes the focus when asked, so that a command can move the focus away from a control.
class TEStatusBar : public QWidget {
 public:
  TEStatusBar(QWidget* parent, int dateWidth);

  const QString& Text() const { return text_; }
  void SetText(const QString& text);

  static constexpr int kTimeWidth = 70;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ScheduleTick();

  int dateWidth_;
  QString text_;
  QTimer clock_;
};

}  // namespace kolbrix::widgets
