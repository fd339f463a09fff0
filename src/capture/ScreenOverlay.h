#pragma once

#include <functional>

#include <QWidget>

class QScreen;

namespace kolbrix::capture {

class TDesktopPicture;

// Makes window, not shown yet, full screen on screen.
void PlaceFullScreen(QWidget& window, QScreen* screen);

// The region overlay on one more monitor, where a compositor places windows itself (Wayland): a
// borderless window full screen on that monitor, showing its part of the desktop picture.
// Escape and a right click, handed to OnEscape and OnRightClick, close the whole overlay.
class TScreenOverlay : public QWidget {
 public:
  // A window of its own, owned by parent (the overlay, so that its modality spares it).
  TScreenOverlay(QWidget* parent, QScreen* screen);

  TDesktopPicture* Picture() const { return picture_; }
  std::function<void()> OnEscape;
  std::function<void()> OnRightClick;

  // Shown full screen on the monitor it was made for.
  void ShowOnScreen();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QScreen* screen_;
  TDesktopPicture* picture_;
};

}  // namespace kolbrix::capture
