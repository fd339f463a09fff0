/*
 * Gives one screen a borderless window filled by a picture widget, and hands Escape and right
 * clicks to callbacks.
 */
#include "capture/ScreenOverlay.h"

#include <QKeyEvent>
#include <QScreen>

#include "capture/DesktopPicture.h"

namespace kolbrix::capture {

void PlaceFullScreen(QWidget& window, QScreen* screen) {
  window.setScreen(screen);
  window.setGeometry(screen->geometry());
  window.setWindowState(window.windowState() | Qt::WindowFullScreen);
}

// Qt::Window keeps this a top-level window although it has a parent.
TScreenOverlay::TScreenOverlay(QWidget* parent, QScreen* screen)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), screen_(screen), picture_(new TDesktopPicture(this)) {
  setWindowTitle(QStringLiteral("Capture"));
  // Closing deletes the window, so pointers to it must not be used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
}

void TScreenOverlay::ShowOnScreen() {
  PlaceFullScreen(*this, screen_);
  show();
}

void TScreenOverlay::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (event->key() == Qt::Key_Escape && OnEscape) OnEscape();
}

// A right click on the picture arrives here too, since the child leaves the event ignored.
void TScreenOverlay::contextMenuEvent(QContextMenuEvent*) {
  if (OnRightClick) OnRightClick();
}

}  // namespace kolbrix::capture
