/*
 * Lets the user drag a rectangle over a frozen picture of the desktop and puts that zone into the
 * document's view. GrabDesktop has to run before the window is shown, since showing lays out the
 * picture and area it stored. Mouse points arrive in desktop coordinates from one window or
 * several, and are mapped to picture pixels for the copy and to the capture's source rectangle for
 * its size. Releasing the button copies the zone and accepts the dialog; Escape or a right-click
 * leaves the document alone.
 */
#include "capture/CaptureForm.h"

#include <cmath>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "capture/DesktopPicture.h"
#include "capture/ScreenOverlay.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "platform/BitmapImage.h"
#include "screen/Capture.h"
#include "screen/SessionBackend.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::capture {

using formats::TBitmap;

namespace {

// The area covering every monitor; its origin can be negative when a monitor lies left of or above
// the primary one.
QRect VirtualDesktop() { return QGuiApplication::primaryScreen()->virtualGeometry(); }

}  // namespace

// Chooses between the two layouts: one window across all monitors, or this window on the first
// screen and an overlay on each other one. The prefix test also matches names such as
// "wayland-egl".
bool TCaptureForm::WindowPerScreen() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

TCaptureForm::TCaptureForm(widgets::TImageColorizer& imageCible) : imageCible_(imageCible) {
  setWindowTitle(QStringLiteral("Capture"));
  // Above every window, docks and panels included: the window manager does not place it.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
  ImageToutBureau = new TDesktopPicture(this);
  ImageToutBureau->setObjectName(QStringLiteral("ImageToutBureau"));
  ImageToutBureau->move(0, 0);
  Listen(*ImageToutBureau);
}

// Pictures on different monitors report to the same handlers, so they share one drag state.
void TCaptureForm::Listen(TDesktopPicture& picture) {
  picture.OnMouseDown = [this](QPoint at) { ImageToutBureauMouseDown(at); };
  picture.OnMouseMove = [this](QPoint at) { ImageToutBureauMouseMove(at); };
  picture.OnMouseUp = [this](QPoint at) { ImageToutBureauMouseUp(at); };
}

bool TCaptureForm::GrabDesktop() {
  screen::TScreenCapture& backend = screen::SessionCapture();
  // An empty text means the backend can be used. Otherwise the reason is kept and the previous
  // picture stays untouched.
  grabError_ = backend.Unavailable();
  if (!grabError_.empty()) return false;
  try {
    const std::optional<screen::TCaptured> captured =
        screen::Capture(backend, {screen::cmScreen, std::nullopt, false}, desktopPicture_.Bitmap());
    source_ = captured ? captured->Source : formats::TRect{};
  } catch (const std::exception& error) {
    grabError_ = error.what();
  }
  // The windows show this image, while the bitmap remains the source that CopySelectedZone copies
  // from.
  image_ = desktopPicture_.Graphic() ? platform::BitmapImage(desktopPicture_.Bitmap()) : QImage();
  // Stored together with the picture, because Mapped relates points to the desktop as it was at
  // the grab.
  desktopArea_ = VirtualDesktop();
  return grabError_.empty();
}

// Scales a desktop point linearly into another rectangle. With a desktop 1920 wide starting at 0
// and a picture 3840 wide, x = 960 becomes 960 * 3840 / 1920 = 1920. An empty desktop area gives
// the top left corner and avoids a division by zero.
formats::TPoint TCaptureForm::Mapped(QPoint onDesktop, const formats::TRect& onto) const {
  if (desktopArea_.isEmpty()) return {onto.Left, onto.Top};
  return {onto.Left + static_cast<int>(std::lround(static_cast<double>(onDesktop.x() - desktopArea_.x()) *
                                                   onto.Width() / desktopArea_.width())),
          onto.Top + static_cast<int>(std::lround(static_cast<double>(onDesktop.y() - desktopArea_.y()) *
                                                  onto.Height() / desktopArea_.height()))};
}

void TCaptureForm::ShowOn(TDesktopPicture& picture, const QRect& onDesktop) {
  const formats::TRect pixels = formats::Bounds(0, 0, image_.width(), image_.height());
  const formats::TPoint topLeft = Mapped(onDesktop.topLeft(), pixels);
  // The far corner is origin plus size, since QRect::bottomRight() lies one pixel short. Screens
  // that touch therefore map their common edge to the same picture pixel.
  const formats::TPoint bottomRight =
      Mapped(onDesktop.topLeft() + QPoint(onDesktop.width(), onDesktop.height()), pixels);
  picture.ShowPart(image_, QRectF(topLeft.X, topLeft.Y, bottomRight.X - topLeft.X, bottomRight.Y - topLeft.Y),
                   onDesktop);
}

void TCaptureForm::showEvent(QShowEvent* event) {
  // Placed before the base class handles the event, so the window has its geometry and picture by
  // then.
  FormActivate();
  QDialog::showEvent(event);
  if (WindowPerScreen()) ShowScreenOverlays();
}

void TCaptureForm::FormActivate() {
  if (!WindowPerScreen()) {
    // Every monitor: the desktop picture spans them all.
    setGeometry(desktopArea_);
    ShowOn(*ImageToutBureau, desktopArea_);
    return;
  }
  QScreen* first = QGuiApplication::screens().front();
  PlaceFullScreen(*this, first);
  ShowOn(*ImageToutBureau, first->geometry());
}

void TCaptureForm::ShowScreenOverlays() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  // Starts at 1 because this window itself covers the first screen.
  for (qsizetype i = 1; i < screens.size(); ++i) {
    auto* overlay = new TScreenOverlay(this, screens[i]);
    // An overlay passes Escape and right-click on to this dialog, so they end the whole capture
    // from whichever monitor they come.
    overlay->OnEscape = [this] { reject(); };
    overlay->OnRightClick = [this] { close(); };
    Listen(*overlay->Picture());
    ShowOn(*overlay->Picture(), screens[i]->geometry());
    overlay->ShowOnScreen();
    screenOverlays_.push_back(overlay);
  }
}

void TCaptureForm::hideEvent(QHideEvent* event) {
  // Accepting, rejecting and closing all hide the dialog, so the overlays go with it here. The
  // cleared list lets the next showing build new ones for the screens of that moment.
  for (TScreenOverlay* overlay : screenOverlays_) overlay->close();
  screenOverlays_.clear();
  QDialog::hideEvent(event);
}

void TCaptureForm::keyPressEvent(QKeyEvent* event) {
  // Keys are not passed to QDialog, so its own handling, such as Enter pressing a default button,
  // does not apply.
  event->accept();
  if (event->key() == Qt::Key_Escape) reject();
}

void TCaptureForm::contextMenuEvent(QContextMenuEvent*) { close(); }

// Works for a drag in any direction. QRect's second corner is inclusive, hence the - 1: from (30,
// 20) to (10, 10) the corners are (10, 10) and (29, 19), a size of 20 by 10. Equal points give an
// empty rectangle.
QRect TCaptureForm::DragRect() const {
  return QRect(QPoint(std::min(DragStart.x(), DragEnd.x()), std::min(DragStart.y(), DragEnd.y())),
               QPoint(std::max(DragStart.x(), DragEnd.x()) - 1, std::max(DragStart.y(), DragEnd.y()) - 1));
}

void TCaptureForm::ImageToutBureauMouseDown(QPoint onDesktop) {
  DragActive = true;
  DragStart = DragEnd = onDesktop;
  ImageToutBureauMouseMove(onDesktop);
}

void TCaptureForm::ImageToutBureauMouseMove(QPoint onDesktop) {
  // Movement without a pressed button changes nothing.
  if (!DragActive) return;
  DragEnd = onDesktop;
  // Each monitor's window shows the part of the rectangle that lies on it.
  const QRect onDesktopRect = DragRect();
  // Turns desktop coordinates into the picture's own: with an origin at x = 1920, a left edge at
  // 2000 is drawn at 80.
  ImageToutBureau->SetFocusRect(onDesktopRect.translated(-ImageToutBureau->Origin()));
  for (TScreenOverlay* overlay : screenOverlays_)
    overlay->Picture()->SetFocusRect(onDesktopRect.translated(-overlay->Picture()->Origin()));
}

// The release point is not used; the zone ends where the last move left DragEnd.
void TCaptureForm::ImageToutBureauMouseUp(QPoint) {
  DragActive = false;
  ImageToutBureau->SetFocusRect(std::nullopt);
  for (TScreenOverlay* overlay : screenOverlays_) overlay->Picture()->SetFocusRect(std::nullopt);
  const formats::TRect pixels = formats::Bounds(0, 0, image_.width(), image_.height());
  const formats::TPoint start = Mapped(DragStart, pixels), end = Mapped(DragEnd, pixels);
  // Corners stay in drag order, so Left may exceed Right; CopySelectedZone puts them in order.
  ZoneRect = formats::Rect(start.X, start.Y, end.X, end.Y);
  CopySelectedZone();
}

// The zone has the pixels a capture of it would have: those of the densest monitor it lies on,
// which a picture of several monitors may exceed.
void TCaptureForm::CopySelectedZone() {
  const formats::TRect zone = formats::Normalized(ZoneRect);
  // The same drag in the capture's source coordinates, from which the monitor scale and the size
  // of the copy are derived.
  const formats::TPoint start = Mapped(DragStart, source_), end = Mapped(DragEnd, source_);
  const formats::TRect onScreen = formats::Normalized(formats::Rect(start.X, start.Y, end.X, end.Y));
  const double scale = onScreen.IsEmpty() ? 1 : screen::SessionCapture().PixelScale(onScreen);
  // For 200 by 100 on screen at a scale of 1.5 the copy is 300 by 150, even if the zone covers 400
  // by 200 pixels of the picture. An empty zone gives 0.
  const int width = zone.IsEmpty() ? 0 : static_cast<int>(std::lround(onScreen.Width() * scale));
  const int height = zone.IsEmpty() ? 0 : static_cast<int>(std::lround(onScreen.Height() * scale));
  TBitmap copy(width, height, formats::pf24bit);
  copy.Canvas().CopyRect(formats::Rect(0, 0, width, height), desktopPicture_.Bitmap().Canvas(), zone);
  // The document has its picture before accept() ends the dialog.
  imageCible_.Picture().Assign(&copy);
  accept();
}

}  // namespace kolbrix::capture
