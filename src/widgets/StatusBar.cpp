/*
 * Paints the date, a main text and a clock on one line, reading the current time afresh at each
 * paint. A single-shot timer started in the constructor repaints the widget and then arms itself
 * again, so the chain goes on by itself; a changed text repaints without waiting for it.
 */
#include "widgets/StatusBar.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>

namespace kolbrix::widgets {

namespace {
constexpr int kTextMargin = 4;
}

TEStatusBar::TEStatusBar(QWidget* parent, int dateWidth) : QWidget(parent), dateWidth_(dateWidth) {
  setFocusPolicy(Qt::ClickFocus);
  clock_.setSingleShot(true);
  connect(&clock_, &QTimer::timeout, this, [this] {
    update();
    ScheduleTick();
  });
  ScheduleTick();
}

void TEStatusBar::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

// The clock is redrawn as each second begins, which looks the same as redrawing it constantly.
void TEStatusBar::ScheduleTick() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // At 345 ms into a second this waits 655 + 1 = 656 ms. The extra millisecond aims just past the
  // boundary, so the repaint reads the new second.
  clock_.start(static_cast<int>(1000 - now % 1000) + 1);
}

void TEStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  const QDateTime now = QDateTime::currentDateTime();
  const QLocale locale;
  const QRect date(0, 0, dateWidth_, height());
  const QRect time(width() - kTimeWidth, 0, kTimeWidth, height());
  // QRect::right() is the last column inside, hence the + 1. With width 400 and a date of 100, the
  // text starts at 104 and is 222 wide.
  const QRect main(date.right() + 1 + kTextMargin, 0, time.left() - date.right() - 1 - 2 * kTextMargin, height());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(date, Qt::AlignCenter, locale.toString(now.date(), QLocale::ShortFormat));
  painter.drawText(time, Qt::AlignCenter, locale.toString(now.time(), QStringLiteral("HH:mm:ss")));
  painter.drawText(main, Qt::AlignVCenter | Qt::AlignLeft, text_);
}

}  // namespace kolbrix::widgets
