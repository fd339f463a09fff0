#pragma once

#include <string>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QPoint>

#include "formats/core/Graphic.h"
#include "formats/core/Picture.h"

namespace kolbrix::widgets {
class TImageColorizer;
}

namespace kolbrix::capture {

class TDesktopPicture;
class TScreenOverlay;

// The region overlay: a still picture of the desktop, taken each time the command shows the
// overlay and shown full screen above every window; dragging a rectangle on it makes that zone
// the main window's working picture and accepts the overlay. A right click or Escape closes it
// without a zone (rejected), leaving the picture as it was; no other key does anything.
// Under X11 it is one window over every monitor. Where the compositor places the windows
// (Wayland) it is one full-screen window per monitor, this one on the first and a
// TScreenOverlay on each other, each showing its part of the picture at its monitor's scale;
// a drag may go from one monitor to another.
class TCaptureForm : public QDialog {
 public:
  // imageCible is the main window's view, whose working picture a zone replaces.
  explicit TCaptureForm(widgets::TImageColorizer& imageCible);

  // The view on this window: the whole picture, or under Wayland the first monitor's part.
  TDesktopPicture* ImageToutBureau = nullptr;
  // The picture of the desktop, taken by GrabDesktop().
  formats::TPicture& DesktopPicture() { return desktopPicture_; }
  // Takes the picture of the desktop as it is now; false when there is none, GrabError() saying
  // why (no desktop to capture, a failed grab).
  bool GrabDesktop();
  const std::string& GrabError() const { return grabError_; }
  // Whether the compositor places and stacks the windows itself (Wayland), so that one window
  // cannot cover every monitor: each gets its own, and no other window of the program may show
  // meanwhile, since the compositor may put it above.
  static bool WindowPerScreen();
  // The windows of the other monitors while the overlay shows under Wayland.
  const std::vector<TScreenOverlay*>& ScreenOverlays() const { return screenOverlays_; }

  // The drag, kept between showings: where the left button went down and the latest point of
  // the mouse, on the desktop in the toolkit's units, and the zone in picture pixels once it
  // went up.
  bool DragActive = false;
  QPoint DragStart;
  QPoint DragEnd;
  formats::TRect ZoneRect;

  void ImageToutBureauMouseDown(QPoint onDesktop);
  void ImageToutBureauMouseMove(QPoint onDesktop);
  void ImageToutBureauMouseUp(QPoint onDesktop);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void FormActivate();
  void ShowScreenOverlays();
  void ShowOn(TDesktopPicture& picture, const QRect& onDesktop);
  void Listen(TDesktopPicture& picture);
  void CopySelectedZone();
  // The rectangle spanning DragStart and DragEnd, on the desktop.
  QRect DragRect() const;
  // A point of the desktop in the coordinates of a rectangle that the desktop area spans.
  formats::TPoint Mapped(QPoint onDesktop, const formats::TRect& onto) const;

  widgets::TImageColorizer& imageCible_;
  formats::TPicture desktopPicture_;
  QImage image_;
  // What the picture shows: the desktop in the toolkit's units, and the screen's rectangle in
  // the capture's coordinates (logical units under Wayland, pixels under X11).
  QRect desktopArea_;
  formats::TRect source_;
  std::vector<TScreenOverlay*> screenOverlays_;
  std::string grabError_;
};

}  // namespace kolbrix::capture
