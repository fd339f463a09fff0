/*
 * Steps through the lines on a repeating timer and cross-fades at each step. The timer moves the
 * two line indices and restarts the animation, whose value changes ask for repaints; painting then
 * reads the indices and the animation's value as opacities.
 */
#include "widgets/TextFader.h"

#include <QPainter>

namespace kolbrix::widgets {

TTextFader::TTextFader(QWidget* parent, const QStringList& lines) : QWidget(parent), lines_(lines) {
  lineTimer_.setInterval(kLineMilliseconds);
  connect(&lineTimer_, &QTimer::timeout, this, [this] { NextLine(); });
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  fade_.setDuration(kFadeMilliseconds);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void TTextFader::NextLine() {
  if (lines_.isEmpty()) return;
  previous_ = current_;
  current_ = (current_ + 1) % static_cast<int>(lines_.size());
  // Starting a running animation has no effect, so it is stopped first to begin again from 0.
  fade_.stop();
  fade_.start();
}

void TTextFader::showEvent(QShowEvent*) { lineTimer_.start(); }

void TTextFader::hideEvent(QHideEvent*) {
  lineTimer_.stop();
  // With the fade stopped, the next paint draws the current line at full opacity.
  fade_.stop();
}

void TTextFader::DrawLine(QPainter& painter, int line, qreal opacity) {
  painter.setOpacity(opacity);
  painter.drawText(rect(), Qt::AlignCenter, lines_[line]);
}

void TTextFader::paintEvent(QPaintEvent*) {
  if (lines_.isEmpty()) return;
  QPainter painter(this);
  painter.setPen(TextColor);
  if (fade_.state() == QAbstractAnimation::Running) {
    const qreal in = fade_.currentValue().toReal();
    DrawLine(painter, previous_, 1 - in);
    DrawLine(painter, current_, in);
  } else {
    DrawLine(painter, current_, 1);
  }
}

}  // namespace kolbrix::widgets
