/*
 * Lays out and paints one picture inside a widget, and keeps the images made from it for later
 * paints. Layout setters and the picture's change event meet in WorkingPictureChanged, which drops
 * the kept image, passes the transparency on to the graphic and asks for a repaint. Painting then
 * runs from DrawRect through SourceImage to Reduced, where a generation counter tells whether the
 * reduced copy still belongs to the current picture.
 */
#include "widgets/PictureView.h"

#include <QPainter>

#include "formats/FormatRegistration.h"
#include "platform/BitmapImage.h"
#include "platform/ReducedImage.h"

namespace kolbrix::widgets {

using namespace formats;

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) { resize(kDefaultSize, kDefaultSize); }

void TPictureView::Follow(TPicture& picture) {
  // Both handlers hold a bare this, so the picture must not raise them once the view is destroyed.
  picture.OnChange = [this](TPicture&) { WorkingPictureChanged(); };
  picture.OnProgress = [this](TGraphic& sender, TProgressStage stage, int percentDone, const std::string& message) {
    Progress(sender, stage, percentDone, message);
  };
}

void TPictureView::SetLayoutFlag(bool& flag, bool value) {
  if (flag == value) return;
  flag = value;
  WorkingPictureChanged();
}

void TPictureView::SetZoomX(int value) {
  if (value == layout_.ZoomX) return;
  layout_.ZoomX = value;
  if (zoomEven_) layout_.ZoomY = value;
  WorkingPictureChanged();
}

void TPictureView::SetZoomY(int value) {
  if (value == layout_.ZoomY) return;
  layout_.ZoomY = value;
  if (zoomEven_) layout_.ZoomX = value;
  WorkingPictureChanged();
}

void TPictureView::SetZoomEven(bool value) {
  if (value == zoomEven_) return;
  zoomEven_ = value;
  // The horizontal zoom wins: with 200 across and 50 down, both become 200.
  if (value) layout_.ZoomY = layout_.ZoomX;
  WorkingPictureChanged();
}

TRect TPictureView::DrawRect() const {
  const TPicture& picture = ShownPicture();
  return DrawRectFor(picture.Width(), picture.Height());
}

TRect TPictureView::DrawRectFor(int width, int height) const {
  return view::DrawRect(layout_, width, height, this->width(), this->height());
}

bool TPictureView::CanAutoSize(int& newWidth, int& newHeight) const {
  newWidth = ShownPicture().Width();
  newHeight = ShownPicture().Height();
  return true;
}

void TPictureView::WorkingPictureChanged() {
  // Makes the reduced copy stale, since Reduced compares this number with the one it stored.
  ++generation_;
  source_ = {};
  TPicture& picture = ShownPicture();
  if (autoSize_ && picture.Width() > 0 && picture.Height() > 0) resize(picture.Width(), picture.Height());
  bool opaque = false;
  if (TGraphic* graphic = picture.Graphic()) {
    // The desktop has no palettes to realise.
    const TFormatDescriptor* format = FindGraphicFormat(graphic->ClassType());
    // Formats that keep their own transparency are left alone. Setting only on a difference also
    // ends the recursion if the graphic announces the change and Follow leads back here.
    if (!(format && format->KeepsItsTransparency) && graphic->Transparent() != transparent_)
      graphic->SetTransparent(transparent_);
    // Qt does not clear the background behind an opaque widget, so this holds only when the
    // picture is stretched over the whole control.
    opaque = !graphic->Transparent() && layout_.Stretch && !layout_.Proportional;
  }
  setAttribute(Qt::WA_OpaquePaintEvent, opaque);
  // A change raised from within Paint must not schedule another paint, which could repeat without
  // end.
  if (!drawing_) update();
}

void TPictureView::Progress(TGraphic& sender, TProgressStage stage, int percentDone, const std::string& message) {
  // Paints at once, whereas update() would wait for the event loop to run again.
  if (incrementalDisplay_) repaint();
  if (OnProgress) OnProgress(sender, stage, percentDone, message);
}

void TPictureView::paintEvent(QPaintEvent*) {
  // Restoring the earlier value, not false, keeps the flag set when a nested paint ends inside an
  // outer one.
  const bool wasDrawing = drawing_;
  drawing_ = true;
  try {
    Paint();
  } catch (...) {
    drawing_ = wasDrawing;
    throw;
  }
  drawing_ = wasDrawing;
}

QImage TPictureView::SourceImage() {
  const TGraphic& graphic = *ShownPicture().Graphic();
  const bool bitmap = graphic.InheritsFrom(TBitmap::ClassInfo());
  // A bitmap's own rows, shared afresh at each paint: they may have been rewritten in place.
  if (bitmap && !graphic.Transparent()) return platform::BitmapImage(static_cast<const TBitmap&>(graphic));
  if (source_.isNull()) {
    if (bitmap)
      source_ = platform::TransparentBitmapImage(static_cast<const TBitmap&>(graphic));
    else if (graphic.Transparent())
      source_ = platform::TransparentGraphicImage(graphic);
    else
      source_ = platform::BitmapImage(platform::BitmapOf(graphic, rendered_));
  }
  return source_;
}

const QImage& TPictureView::Reduced(const QImage& source, QSize size) {
  if (reducedGeneration_ != generation_ || reduced_.size() != size) {
    reduced_ = platform::ReducedImage(source, size);
    reducedGeneration_ = generation_;
  }
  return reduced_;
}

void TPictureView::Paint() {
  const TGraphic* graphic = ShownPicture().Graphic();
  // SourceImage dereferences the graphic unchecked, so this test must come first.
  if (!graphic || graphic->Empty()) return;
  const TRect r = DrawRect();
  if (r.IsEmpty()) return;
  const QRect target(r.Left, r.Top, r.Width(), r.Height());
  const QImage source = SourceImage();
  QPainter painter(this);
  // Smaller than natural size: reduced by averaging; otherwise enlarged by whole pixels (a
  // reduced copy is never larger than the picture).
  const bool reduces = target.width() <= source.width() && target.height() <= source.height();
  // A 400 x 300 picture shown at 200 x 150 is averaged; at 200 x 600 one side grows, so the
  // painter scales it.
  if (reduces && target.size() != source.size())
    painter.drawImage(target.topLeft(), Reduced(source, target.size()));
  else
    painter.drawImage(target, source);
}

void TPictureView::enterEvent(QEnterEvent*) {
  if (OnMouseEnter) OnMouseEnter(*this);
}

void TPictureView::leaveEvent(QEvent*) {
  if (OnMouseExit) OnMouseExit(*this);
}

}  // namespace kolbrix::widgets
