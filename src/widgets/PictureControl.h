#pragma once

#include <functional>

#include <QPoint>
#include <QWidget>

#include "formats/core/Canvas.h"
#include "formats/core/Picture.h"
#include "view/DrawRect.h"

namespace kolbrix::widgets {

// A picture control: shows its picture at its natural size in the top-left corner or centred,
// stretched over the control or reduced to fit it (proportional), opaque or transparent, and
// repaints whenever the picture changes. Its canvas draws into the picture's bitmap.
class TImage : public QWidget {
 public:
  explicit TImage(QWidget* parent = nullptr);

  formats::TPicture& Picture() { return picture_; }
  // The picture's bitmap as a drawing surface; a picture holding another kind of graphic gets an
  // empty bitmap. The bitmap does not announce what is drawn: Invalidate repaints.
  formats::TCanvas Canvas() { return formats::TCanvas(picture_.Bitmap()); }
  void Invalidate() { update(); }

  // With AutoSize the control takes the size of a picture that is not empty.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  bool Center() const { return layout_.Center; }
  void SetCenter(bool value) { SetLayoutFlag(layout_.Center, value); }
  bool Proportional() const { return layout_.Proportional; }
  void SetProportional(bool value) { SetLayoutFlag(layout_.Proportional, value); }
  bool Stretch() const { return layout_.Stretch; }
  void SetStretch(bool value) { SetLayoutFlag(layout_.Stretch, value); }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value) { SetLayoutFlag(transparent_, value); }
  bool IncrementalDisplay() const { return incrementalDisplay_; }
  void SetIncrementalDisplay(bool value) { incrementalDisplay_ = value; }

  // The mouse in client coordinates.
  std::function<void(Qt::MouseButton button, QPoint at)> OnMouseDown;
  std::function<void(Qt::MouseButtons buttons, QPoint at)> OnMouseMove;
  std::function<void(Qt::MouseButton button, QPoint at)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetLayoutFlag(bool& flag, bool value);
  void PictureChanged();

  formats::TPicture picture_;
  view::TViewLayout layout_;
  bool autoSize_ = false;
  bool transparent_ = false;
  bool incrementalDisplay_ = false;
};

}  // namespace kolbrix::widgets
