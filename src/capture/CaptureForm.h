#pragma once

#include <string>

#include <QDialog>
#include <QPoint>

#include "formats/core/Graphic.h"

namespace kolbrix::widgets {
class TImageColorizer;
}

namespace kolbrix::capture {

class TDesktopPicture;

// The region overlay: a still picture of the desktop, taken each time the command shows the
// overlay and shown full screen above every window; dragging a rectangle on it makes that zone
// the main window's working picture and accepts the overlay. A right click or Escape closes it
// without a zone (rejected), leaving the picture as it was; no other key does anything.
class TCaptureForm : public QDialog {
 public:
  // imageCible is the main window's view, whose working picture a zone replaces.
  explicit TCaptureForm(widgets::TImageColorizer& imageCible);

  TDesktopPicture* ImageToutBureau = nullptr;
  // Takes the picture of the desktop as it is now; false when there is none, GrabError() saying
  // why (no desktop to capture, a failed grab).
  bool GrabDesktop();
  const std::string& GrabError() const { return grabError_; }

  // The drag, kept between showings: where the left button went down and the latest point of
  // the mouse, in the overlay's coordinates, and the zone in picture pixels once it went up.
  bool DragActive = false;
  QPoint DragStart;
  QPoint DragEnd;
  formats::TRect ZoneRect;

  void ImageToutBureauMouseDown(QPoint at);
  void ImageToutBureauMouseMove(QPoint at);
  void ImageToutBureauMouseUp(QPoint at);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void FormActivate();
  void CopySelectedZone();
  // The focus rectangle spanning DragStart and DragEnd, in the picture control's coordinates.
  QRect DragRect() const;

  widgets::TImageColorizer& imageCible_;
  std::string grabError_;
};

}  // namespace kolbrix::capture
