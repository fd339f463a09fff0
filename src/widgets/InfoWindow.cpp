/*
 * Sets up a fixed-size window and offers helpers that place pictures and texts on it at given
 * positions. The helpers make their controls children of the window, which deletes them with
 * itself; the returned pointers are for further adjustment only.
 */
#include "widgets/InfoWindow.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QScreen>

#include "platform/ProgramWindow.h"
#include "platform/WindowPlacement.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::widgets {

TInfoWindow::TInfoWindow(const QString& caption, QSize clientSize) {
  setWindowTitle(caption);
  // This replaces the whole set of flags, so minimise and maximise boxes are absent because they
  // aren't listed.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(clientSize);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  // The place is worked out when the callback runs, not here, so it follows a main window that has
  // moved since construction.
  platform::PlaceOnShow(*this, [this](const QRect& frame) {
    const QWidget* mainForm = platform::MainForm();
    return platform::CentredOver(
        frame, mainForm && mainForm != this ? mainForm->frameGeometry() : screen()->availableGeometry());
  });
}

TToolPicture* TInfoWindow::AddClosingIcon(const QPixmap& icon, QPoint at) {
  auto* picture = new TToolPicture(this, icon);
  picture->setCursor(Qt::ArrowCursor);
  picture->setGeometry(QRect(at, icon.size()));
  picture->OnClick = [this] { close(); };
  return picture;
}

QLabel* TInfoWindow::AddPicture(const QPixmap& picture, QPoint at) {
  auto* label = new QLabel(this);
  label->setPixmap(picture);
  label->setGeometry(QRect(at, picture.size()));
  // Clicks go on to the window, so a right-click on the picture still closes it.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

QLabel* TInfoWindow::AddLabel(const QString& text, const QRect& geometry, Qt::Alignment alignment) {
  auto* label = new QLabel(text, this);
  label->setGeometry(geometry);
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

void TInfoWindow::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  close();
}

}  // namespace kolbrix::widgets
