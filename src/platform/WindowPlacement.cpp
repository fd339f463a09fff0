#include "platform/WindowPlacement.h"

#include <algorithm>

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "platform/ProgramWindow.h"

namespace kolbrix::platform {

namespace {

class TFramePlacer : public QObject {
 public:
  TFramePlacer(QWidget& window, TFramePlacement placement, bool everyShowing)
      : QObject(&window), window_(window), placement_(std::move(placement)), everyShowing_(everyShowing) {
    window.installEventFilter(this);
    // The frame arrives from the window manager without an event of its own: the window is
    // watched for a moment and placed again until it stays where it belongs.
    watch_.setInterval(kWatchInterval);
    connect(&watch_, &QTimer::timeout, this, [this] { Watch(); });
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && (everyShowing_ || !shown_)) {
      shown_ = true;
      ticks_ = 0;
      steadyTicks_ = 0;
      // After the window's own show handling, which may still change its size.
      QTimer::singleShot(0, this, [this] { Place(); });
      watch_.start();
    }
    return false;
  }

 private:
  static constexpr int kWatchInterval = 10;
  static constexpr int kWatchTicks = 200;
  static constexpr int kSteadyTicks = 5;

  void Watch() {
    const bool framed = window_.frameGeometry() != window_.geometry();
    if (Place() || !framed)
      steadyTicks_ = 0;
    else
      ++steadyTicks_;
    if (steadyTicks_ >= kSteadyTicks || ++ticks_ >= kWatchTicks) watch_.stop();
  }

  // Moves the window where it belongs; false when it is there already.
  bool Place() {
    const QRect frame = FrameOf(window_);
    const QPoint target = placement_(frame);
    if (frame.topLeft() == target) return false;
    // Before the window is framed, a move places its inside.
    window_.move(target + (window_.geometry().topLeft() - frame.topLeft()) -
                 (window_.geometry().topLeft() - window_.frameGeometry().topLeft()));
    return true;
  }

  QWidget& window_;
  TFramePlacement placement_;
  bool everyShowing_;
  bool shown_ = false;
  QTimer watch_;
  int ticks_ = 0;
  int steadyTicks_ = 0;
};

}  // namespace

void PlaceOnShow(QWidget& window, TFramePlacement placement, bool everyShowing) {
  new TFramePlacer(window, std::move(placement), everyShowing);
}

QRect FrameOf(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QWidget* mainForm = MainForm();
  if (frame != window.geometry() || !mainForm || mainForm == &window) return frame;
  const QRect mainFrame = mainForm->frameGeometry();
  const QRect mainClient = mainForm->geometry();
  return frame.adjusted(mainFrame.left() - mainClient.left(), mainFrame.top() - mainClient.top(),
                        mainFrame.right() - mainClient.right(), mainFrame.bottom() - mainClient.bottom());
}

QPoint CentredOver(const QRect& frame, const QRect& over) {
  return over.topLeft() + QPoint((over.width() - frame.width()) / 2, (over.height() - frame.height()) / 2);
}

QPoint KeptInside(QPoint position, QSize size, const QRect& area) {
  const auto keep = [](int at, int length, int first, int end) { return std::max(first, std::min(at, end - length)); };
  return {keep(position.x(), size.width(), area.left(), area.left() + area.width()),
          keep(position.y(), size.height(), area.top(), area.top() + area.height())};
}

}  // namespace kolbrix::platform
