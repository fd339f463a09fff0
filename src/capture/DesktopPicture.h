#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QRect>
#include <QWidget>

#include "formats/core/Picture.h"

namespace kolbrix::capture {

// The overlay's picture of the desktop, shown one to one from its top-left corner (one picture
// pixel on one screen pixel, whatever the toolkit's scaling), with the dotted focus rectangle
// drawn over it by inversion.
class TDesktopPicture : public QWidget {
 public:
  explicit TDesktopPicture(QWidget* parent);

  // The picture; SizeToPicture() after it changed.
  formats::TPicture& Picture() { return picture_; }
  void SizeToPicture();
  // Screen pixels per toolkit unit: a point of the control times this is a pixel of the picture.
  double PixelRatio() const;

  // The focus rectangle now shown, in the control's coordinates; none hides it.
  void SetFocusRect(std::optional<QRect> rect);
  const std::optional<QRect>& FocusRect() const { return focusRect_; }

  // The left button pressed, the mouse moved, the left button released, at a point of the
  // control.
  std::function<void(QPoint)> OnMouseDown;
  std::function<void(QPoint)> OnMouseMove;
  std::function<void(QPoint)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The pixels a focus rectangle covers, to be painted again.
  static QRegion Outline(const QRect& rect);

  formats::TPicture picture_;
  QImage image_;
  std::optional<QRect> focusRect_;
};

}  // namespace kolbrix::capture
