#include "capture/CaptureForm.h"

#include <cmath>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "capture/DesktopPicture.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "screen/Capture.h"
#include "screen/SessionBackend.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::capture {

using formats::TBitmap;

TCaptureForm::TCaptureForm(widgets::TImageColorizer& imageCible) : imageCible_(imageCible) {
  setWindowTitle(QStringLiteral("Capture"));
  // Above every window, docks and panels included: the window manager does not place it.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
  ImageToutBureau = new TDesktopPicture(this);
  ImageToutBureau->setObjectName(QStringLiteral("ImageToutBureau"));
  ImageToutBureau->move(0, 0);
  ImageToutBureau->OnMouseDown = [this](QPoint at) { ImageToutBureauMouseDown(at); };
  ImageToutBureau->OnMouseMove = [this](QPoint at) { ImageToutBureauMouseMove(at); };
  ImageToutBureau->OnMouseUp = [this](QPoint at) { ImageToutBureauMouseUp(at); };
}

bool TCaptureForm::GrabDesktop() {
  screen::TScreenCapture& backend = screen::SessionCapture();
  grabError_ = backend.Unavailable();
  if (!grabError_.empty()) return false;
  try {
    screen::Capture(backend, {screen::cmScreen, std::nullopt, false}, ImageToutBureau->Picture().Bitmap());
  } catch (const std::exception& error) {
    grabError_ = error.what();
  }
  ImageToutBureau->SizeToPicture();
  return grabError_.empty();
}

void TCaptureForm::showEvent(QShowEvent* event) {
  FormActivate();
  QDialog::showEvent(event);
}

void TCaptureForm::FormActivate() {
  // Every monitor: the desktop picture spans them all.
  setGeometry(QGuiApplication::primaryScreen()->virtualGeometry());
}

void TCaptureForm::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (event->key() == Qt::Key_Escape) reject();
}

void TCaptureForm::contextMenuEvent(QContextMenuEvent*) { close(); }

QRect TCaptureForm::DragRect() const {
  const QPoint start = ImageToutBureau->mapFrom(this, DragStart), end = ImageToutBureau->mapFrom(this, DragEnd);
  return QRect(QPoint(std::min(start.x(), end.x()), std::min(start.y(), end.y())),
               QPoint(std::max(start.x(), end.x()) - 1, std::max(start.y(), end.y()) - 1));
}

void TCaptureForm::ImageToutBureauMouseDown(QPoint at) {
  DragActive = true;
  DragStart = DragEnd = ImageToutBureau->mapTo(this, at);
  ImageToutBureau->SetFocusRect(DragRect());
}

void TCaptureForm::ImageToutBureauMouseMove(QPoint at) {
  if (!DragActive) return;
  DragEnd = ImageToutBureau->mapTo(this, at);
  ImageToutBureau->SetFocusRect(DragRect());
}

void TCaptureForm::ImageToutBureauMouseUp(QPoint) {
  DragActive = false;
  ImageToutBureau->SetFocusRect(std::nullopt);
  const double ratio = ImageToutBureau->PixelRatio();
  const auto pixel = [&](QPoint at) {
    const QPoint inPicture = ImageToutBureau->mapFrom(this, at);
    return formats::TPoint{static_cast<int>(std::lround(inPicture.x() * ratio)),
                           static_cast<int>(std::lround(inPicture.y() * ratio))};
  };
  const formats::TPoint start = pixel(DragStart), end = pixel(DragEnd);
  ZoneRect = formats::Rect(start.X, start.Y, end.X, end.Y);
  CopySelectedZone();
}

void TCaptureForm::CopySelectedZone() {
  const formats::TRect zone = formats::Normalized(ZoneRect);
  TBitmap copy(zone.Width(), zone.Height(), formats::pf24bit);
  copy.Canvas().CopyRect(formats::Rect(0, 0, zone.Width(), zone.Height()), ImageToutBureau->Picture().Bitmap().Canvas(),
                         zone);
  imageCible_.Picture().Assign(&copy);
  accept();
}

}  // namespace kolbrix::capture
