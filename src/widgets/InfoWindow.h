#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

class QLabel;

namespace kolbrix::widgets {

class TToolPicture;

// A read-only window of the program: a fixed inside, only the close box in its title bar, the
// program's default font, closed by a right-click anywhere. Each time it shows it is centred over
// the main window (over the screen while there is none).
class TInfoWindow : public QDialog {
 public:
  TInfoWindow(const QString& caption, QSize clientSize);

  // A picture that closes the window when clicked.
  TToolPicture* AddClosingIcon(const QPixmap& icon, QPoint at);
  // A picture that shows through the controls above it and lets the mouse pass.
  QLabel* AddPicture(const QPixmap& picture, QPoint at);
  // A one-line text without background.
  QLabel* AddLabel(const QString& text, const QRect& geometry, Qt::Alignment alignment = Qt::AlignLeft);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace kolbrix::widgets
