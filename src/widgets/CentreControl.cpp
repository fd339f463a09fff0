/*
 * Works out where a control must lie to be in the middle of its container and moves it there. The
 * container decides the coordinates: a child control is placed in its parent's own coordinates, a
 * window in screen coordinates. Choosing another control centres it at once.
 */
#include "widgets/CentreControl.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>

#include "platform/ProgramWindow.h"

namespace kolbrix::widgets {

TssCentreControl::TssCentreControl(QObject* owner) : QObject(owner), control_(qobject_cast<QWidget*>(owner)) {}

void TssCentreControl::SetControl(QWidget* control) {
  control_ = control;
  if (qobject_cast<QMdiSubWindow*>(control)) throw EssNotMdiChild();
  Centre();
}

QWidget* TssCentreControl::Container() const {
  // A child control lies in its parent; a window in the window that owns it, and the program's
  // own windows in the main window.
  if (QWidget* parent = control_->parentWidget()) return parent;
  QWidget* mainForm = platform::MainForm();
  // The main window has no container of its own, so it falls through to the screen.
  return mainForm == control_ ? nullptr : mainForm;
}

void TssCentreControl::Centre() {
  if (!control_) return;
  QWidget* container = Container();
  const bool topLevel = control_->isWindow();
  // A window is measured with its title bar and borders, because move() places its frame.
  const QRect bounds = topLevel ? control_->frameGeometry() : control_->geometry();
  QRect area;
  if (container && topLevel && container->isWindow())
    area = container->frameGeometry();
  else if (container)
    area = container->rect();
  else
    area = QRect(0, 0, QGuiApplication::primaryScreen()->virtualSize().width(),
                 QGuiApplication::primaryScreen()->size().height());
  int x = (area.width() - bounds.width()) / 2;
  int y = (area.height() - bounds.height()) / 2;
  if (topLevel) {
    if (container && container->isWindow()) {
      x += area.left();
      y += area.top();
    } else if (container) {
      const QPoint onScreen = container->mapToGlobal(QPoint(x, y));
      x = onScreen.x();
      y = onScreen.y();
    }
    // Kept on the screen.
    const int screenWidth = QGuiApplication::primaryScreen()->virtualSize().width();
    const int screenHeight = QGuiApplication::primaryScreen()->size().height();
    // The left edge is checked last and wins: a window 2000 wide on a 1920 screen goes from -40 to
    // -80, then to 0.
    if (x + bounds.width() > screenWidth) x = screenWidth - bounds.width();
    if (x < 0) x = 0;
    if (y + bounds.height() > screenHeight) y = screenHeight - bounds.height();
    if (y < 0) y = 0;
  }
  control_->move(x, y);
  if (OnCentre) OnCentre(*this);
}

}  // namespace kolbrix::widgets
