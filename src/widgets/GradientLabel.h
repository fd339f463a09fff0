#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace kolbrix::widgets {

// A heading on a horizontal gradient that runs from a colour to the button face over the first
// three quarters of its width, in white text.
class TGradLabel : public QWidget {
  Q_OBJECT

 public:
  TGradLabel(QWidget* parent, const QString& caption, QColor from);

  const QString& Caption() const { return caption_; }

  static constexpr double kGradientShare = 0.75;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  QColor from_;
};

}  // namespace kolbrix::widgets
