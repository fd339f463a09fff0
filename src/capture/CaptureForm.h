#pragma once

#include <functional>
#include <string>

#include <QDialog>
#include <QPoint>

#include "formats/core/Graphic.h"

namespace kolbrix::widgets {
class TImageColorizer;
}

namespace kolbrix::capture {

class TDesktopPicture;

// The region overlay: a still picture of the desktop, taken once when the overlay is made and
// shown full screen above every window; dragging a rectangle on it makes that zone the main
// window's working picture. A completed drag or a right click closes it; no key does.
class TCaptureForm : public QDialog {
 public:
  // imageCible is the main window's view, whose working picture a zone replaces; sizeStatus
  // shows the main window's size texts and status line for the picture once the overlay closes.
  TCaptureForm(widgets::TImageColorizer& imageCible, std::function<void()> sizeStatus);

  TDesktopPicture* ImageToutBureau = nullptr;
  // Why there is no desktop picture (no desktop to capture, a failed grab); empty when there is
  // one.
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

  // Closing by any route updates the main window's document.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void GrabDesktop();
  void FormActivate();
  void CopySelectedZone();
  void FormClose();
  // The focus rectangle spanning DragStart and DragEnd, in the picture control's coordinates.
  QRect DragRect() const;

  widgets::TImageColorizer& imageCible_;
  std::function<void()> sizeStatus_;
  std::string grabError_;
};

}  // namespace kolbrix::capture
