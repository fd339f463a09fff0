#pragma once

#include <QColor>
#include <QStringList>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace kolbrix::widgets {

// Lines of text shown one after another in one place, each for a while, the next fading in as
// the last fades out. It runs while it is shown.
class TTextFader : public QWidget {
 public:
  TTextFader(QWidget* parent, const QStringList& lines);

  static constexpr int kLineMilliseconds = 1250;
  static constexpr int kFadeMilliseconds = 300;

  const QStringList& Lines() const { return lines_; }
  // The line shown, or coming in while a fade runs.
  int CurrentLine() const { return current_; }
  QColor TextColor = Qt::black;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void NextLine();
  void DrawLine(QPainter& painter, int line, qreal opacity);

  QStringList lines_;
  int current_ = 0;
  int previous_ = 0;
  QTimer lineTimer_;
  QVariantAnimation fade_;
};

}  // namespace kolbrix::widgets
