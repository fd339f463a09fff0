#include "widgets/ImageColorizer.h"

#include <QPainter>

#include "platform/BitmapImage.h"

namespace kolbrix::widgets {

using namespace formats;

TImageColorizer::TImageColorizer(QWidget* parent) : QWidget(parent) {
  resize(kDefaultSize, kDefaultSize);
  pipeline_.OnChange = [this] { WorkingPictureChanged(); };
  // Undo loads a file straight into the working picture, past the pipeline.
  pipeline_.Picture().OnChange = [this](TPicture&) { WorkingPictureChanged(); };
  pipeline_.Picture().OnProgress = [this](TGraphic& sender, TProgressStage stage, int percentDone,
                                          const std::string& message) {
    Progress(sender, stage, percentDone, message);
  };
}

void TImageColorizer::SetLayoutFlag(bool& flag, bool value) {
  if (flag == value) return;
  flag = value;
  WorkingPictureChanged();
}

void TImageColorizer::SetZoomX(int value) {
  if (value == layout_.ZoomX) return;
  layout_.ZoomX = value;
  if (zoomEven_) layout_.ZoomY = value;
  WorkingPictureChanged();
}

void TImageColorizer::SetZoomY(int value) {
  if (value == layout_.ZoomY) return;
  layout_.ZoomY = value;
  if (zoomEven_) layout_.ZoomX = value;
  WorkingPictureChanged();
}

void TImageColorizer::SetZoomEven(bool value) {
  if (value == zoomEven_) return;
  zoomEven_ = value;
  if (value) layout_.ZoomY = layout_.ZoomX;
  WorkingPictureChanged();
}

TRect TImageColorizer::DrawRect() const {
  TPicture& picture = const_cast<TImageColorizer*>(this)->pipeline_.Picture();
  return view::DrawRect(layout_, picture.Width(), picture.Height(), width(), height());
}

bool TImageColorizer::CanAutoSize(int& newWidth, int& newHeight) const {
  TPicture& picture = const_cast<TImageColorizer*>(this)->pipeline_.Picture();
  newWidth = picture.Width();
  newHeight = picture.Height();
  return true;
}

void TImageColorizer::WorkingPictureChanged() {
  ++generation_;
  renderedValid_ = false;
  transparentImage_ = {};
  TPicture& picture = Picture();
  if (autoSize_ && picture.Width() > 0 && picture.Height() > 0) resize(picture.Width(), picture.Height());
  bool opaque = false;
  if (TGraphic* graphic = picture.Graphic()) {
    // Every graphic class of the program honours the transparent switch; the desktop has no
    // palettes to realise.
    if (graphic->Transparent() != transparent_) graphic->SetTransparent(transparent_);
    opaque = !graphic->Transparent() && layout_.Stretch && !layout_.Proportional;
  }
  setAttribute(Qt::WA_OpaquePaintEvent, opaque);
  if (!drawing_) update();
}

void TImageColorizer::Progress(TGraphic& sender, TProgressStage stage, int percentDone, const std::string& message) {
  if (incrementalDisplay_) repaint();
  if (OnProgress) OnProgress(sender, stage, percentDone, message);
}

void TImageColorizer::paintEvent(QPaintEvent*) {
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

QImage TImageColorizer::SourceImage() {
  const TGraphic& graphic = *Picture().Graphic();
  if (!renderedValid_ && !graphic.InheritsFrom(TBitmap::ClassInfo())) {
    platform::BitmapOf(graphic, rendered_);
    rendered_.SetTransparent(graphic.Transparent());
    renderedValid_ = true;
  }
  const TBitmap& bitmap = renderedValid_ ? rendered_ : static_cast<const TBitmap&>(graphic);
  if (!graphic.Transparent()) return platform::BitmapImage(bitmap);
  if (transparentImage_.isNull()) transparentImage_ = platform::TransparentBitmapImage(bitmap);
  return transparentImage_;
}

const QImage& TImageColorizer::Reduced(const QImage& source, QSize size) {
  if (reducedGeneration_ != generation_ || reduced_.size() != size) {
    // Smooth scaling works on 32-bit pixels. Converting a 24-bit picture here, straight from the
    // bitmap's own pixels, spares the copy of them that Qt's conversion would first make.
    const QImage scalable =
        source.format() == QImage::Format_BGR888 ? source.convertToFormat(QImage::Format_RGB32) : source;
    reduced_ = scalable.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    reducedGeneration_ = generation_;
  }
  return reduced_;
}

void TImageColorizer::Paint() {
  const TGraphic* graphic = Picture().Graphic();
  if (!graphic || graphic->Empty()) return;
  const TRect r = DrawRect();
  if (r.IsEmpty()) return;
  const QRect target(r.Left, r.Top, r.Width(), r.Height());
  const QImage source = SourceImage();
  QPainter painter(this);
  // Smaller than natural size: reduced by averaging; otherwise enlarged by whole pixels (a
  // reduced copy is never larger than the picture).
  const bool reduces = target.width() <= source.width() && target.height() <= source.height();
  if (reduces && target.size() != source.size())
    painter.drawImage(target.topLeft(), Reduced(source, target.size()));
  else
    painter.drawImage(target, source);
}

void TImageColorizer::enterEvent(QEnterEvent*) {
  if (OnMouseEnter) OnMouseEnter(*this);
}

void TImageColorizer::leaveEvent(QEvent*) {
  if (OnMouseExit) OnMouseExit(*this);
}

}  // namespace kolbrix::widgets
