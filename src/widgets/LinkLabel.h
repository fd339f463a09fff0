#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace kolbrix::widgets {

// A web address as a label: drawn in its normal font and colour, in its hover font and colour,
// underlined, while the mouse is over it; a click opens the address through the desktop (the
// user's browser or mail program).
class TAsUrlLabel : public QWidget {
 public:
  TAsUrlLabel(QWidget* parent, const QString& caption, const QUrl& address);

  const QString& Caption() const { return caption_; }
  const QUrl& Address() const { return address_; }
  bool Hovered() const { return hovered_; }

  QFont NormalFont;
  QColor NormalColor = Qt::black;
  QFont HoverFont;  // underlined when drawn
  QColor HoverColor = Qt::blue;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString caption_;
  QUrl address_;
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace kolbrix::widgets
