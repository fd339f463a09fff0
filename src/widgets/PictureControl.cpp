/*
 * Shows a picture inside a widget and passes mouse events on to optional handlers. Changes to the
 * picture and to the layout settings meet in PictureChanged, which adjusts the size and
 * transparency and asks for a repaint; the painting itself works out the target rectangle afresh.
 */
#include "widgets/PictureControl.h"

#include <QMouseEvent>
#include <QPainter>

#include "formats/core/Bitmap.h"
#include "platform/BitmapImage.h"

namespace kolbrix::widgets {

using namespace formats;

TImage::TImage(QWidget* parent) : QWidget(parent) {
  picture_.OnChange = [this](TPicture&) { PictureChanged(); };
  picture_.OnProgress = [this](TGraphic&, TProgressStage, int, const std::string&) {
    // repaint() draws at once, while update() would wait for the event loop.
    if (incrementalDisplay_) repaint();
  };
}

void TImage::SetAutoSize(bool value) {
  autoSize_ = value;
  PictureChanged();
}

void TImage::SetLayoutFlag(bool& flag, bool value) {
  if (flag == value) return;
  // The flag is a reference to the caller's setting, so it must be written before PictureChanged
  // uses the settings.
  flag = value;
  PictureChanged();
}

void TImage::PictureChanged() {
  // An empty picture leaves the widget at its last size instead of shrinking it to nothing.
  if (autoSize_ && picture_.Width() > 0 && picture_.Height() > 0) resize(picture_.Width(), picture_.Height());
  if (TGraphic* graphic = picture_.Graphic(); graphic && graphic->Transparent() != transparent_)
    graphic->SetTransparent(transparent_);
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  const TGraphic* graphic = picture_.Graphic();
  if (!graphic || graphic->Empty()) return;
  const TRect r = view::DrawRect(layout_, graphic->Width(), graphic->Height(), width(), height());
  if (r.IsEmpty()) return;
  // Declared outside the call because the bitmap reference may point to it until the drawing is
  // done.
  TBitmap scratch;
  const TBitmap& bitmap = platform::BitmapOf(*graphic, scratch);
  QPainter painter(this);
  painter.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()),
                    transparent_ ? platform::TransparentBitmapImage(bitmap) : platform::BitmapImage(bitmap));
}

void TImage::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(event->button(), event->position().toPoint());
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(event->buttons(), event->position().toPoint());
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event->button(), event->position().toPoint());
}

}  // namespace kolbrix::widgets
