#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QRect>
#include <QWidget>

namespace kolbrix::capture {

// The overlay's picture of the desktop, or of the part of the desktop one monitor shows: the
// picture's pixels of that part fill the control, one on each screen pixel where the picture is
// as dense as the screen, with the dotted focus rectangle drawn over them by inversion.
class TDesktopPicture : public QWidget {
 public:
  explicit TDesktopPicture(QWidget* parent);

  // Shows part (in picture's pixels) over the control, which takes the size and the place on the
  // desktop of onDesktop (in the toolkit's units).
  void ShowPart(const QImage& picture, const QRectF& part, const QRect& onDesktop);
  // Where the control's top-left corner lies on the desktop.
  QPoint Origin() const { return origin_; }

  // The focus rectangle now shown, in the control's coordinates; none hides it.
  void SetFocusRect(std::optional<QRect> rect);
  const std::optional<QRect>& FocusRect() const { return focusRect_; }

  // The left button pressed, the mouse moved, the left button released, at a point of the
  // desktop (the toolkit's units): a drag that leaves the control goes on reporting.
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
  QPoint OnDesktop(const QMouseEvent& event) const;

  QImage image_;
  QRectF part_;
  QPoint origin_;
  std::optional<QRect> focusRect_;
};

}  // namespace kolbrix::capture
