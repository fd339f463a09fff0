#include "widgets/PictureView.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/FormatRegistration.h"
#include "platform/BitmapImage.h"

namespace kolbrix::widgets {

using namespace formats;

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) { resize(kDefaultSize, kDefaultSize); }

void TPictureView::Follow(TPicture& picture) {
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
  ++generation_;
  source_ = {};
  TPicture& picture = ShownPicture();
  if (autoSize_ && picture.Width() > 0 && picture.Height() > 0) resize(picture.Width(), picture.Height());
  bool opaque = false;
  if (TGraphic* graphic = picture.Graphic()) {
    // The desktop has no palettes to realise.
    const TFormatDescriptor* format = FindGraphicFormat(graphic->ClassType());
    if (!(format && format->KeepsItsTransparency) && graphic->Transparent() != transparent_)
      graphic->SetTransparent(transparent_);
    opaque = !graphic->Transparent() && layout_.Stretch && !layout_.Proportional;
  }
  setAttribute(Qt::WA_OpaquePaintEvent, opaque);
  if (!drawing_) update();
}

void TPictureView::Progress(TGraphic& sender, TProgressStage stage, int percentDone, const std::string& message) {
  if (incrementalDisplay_) repaint();
  if (OnProgress) OnProgress(sender, stage, percentDone, message);
}

void TPictureView::paintEvent(QPaintEvent*) {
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

namespace {

// An image's rows as blue, green, red: a 24-bit image's own, an indexed one's looked up in its
// colour table one row at a time, so that no whole copy of the picture is made.
class TBgrRows {
 public:
  explicit TBgrRows(const QImage& image) : image_(image) {
    if (image.format() != QImage::Format_Indexed8) return;
    const QList<QRgb> table = image.colorTable();
    for (size_t i = 0; i < colors_.size() && i < static_cast<size_t>(table.size()); ++i)
      colors_[i] = {static_cast<uchar>(qBlue(table[i])), static_cast<uchar>(qGreen(table[i])),
                    static_cast<uchar>(qRed(table[i]))};
    row_.resize(static_cast<size_t>(image.width()) * 3);
  }

  const uchar* operator[](int y) {
    const uchar* line = image_.constScanLine(y);
    if (row_.empty()) return line;
    for (int x = 0; x < image_.width(); ++x) std::memcpy(&row_[static_cast<size_t>(x) * 3], colors_[line[x]].data(), 3);
    return row_.data();
  }

 private:
  const QImage& image_;
  std::array<std::array<uchar, 3>, 256> colors_{};
  std::vector<uchar> row_;
};

// A 24-bit or indexed picture averaged over blocks of factor x factor pixels, those at the right
// and bottom edges as far as the picture goes, into 32-bit pixels.
QImage AveragedBlocks(const QImage& source, int factor) {
  const int width = (source.width() + factor - 1) / factor, height = (source.height() + factor - 1) / factor;
  QImage averaged(width, height, QImage::Format_RGB32);
  TBgrRows bgr(source);
  std::vector<uint32_t> sums(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    const int top = y * factor, bottom = std::min(top + factor, source.height());
    for (int row = top; row < bottom; ++row) {
      const uchar* pixel = bgr[row];
      uint32_t* sum = sums.data();
      for (int x = 0; x < source.width(); sum += 3) {
        for (const int end = std::min(x + factor, source.width()); x < end; ++x, pixel += 3) {
          sum[0] += pixel[0];
          sum[1] += pixel[1];
          sum[2] += pixel[2];
        }
      }
    }
    auto* out = reinterpret_cast<QRgb*>(averaged.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const uint32_t count =
          static_cast<uint32_t>((std::min((x + 1) * factor, source.width()) - x * factor) * (bottom - top));
      const uint32_t* sum = &sums[static_cast<size_t>(x) * 3];
      out[x] = qRgb(static_cast<int>((sum[2] + count / 2) / count), static_cast<int>((sum[1] + count / 2) / count),
                    static_cast<int>((sum[0] + count / 2) / count));
    }
  }
  return averaged;
}

}  // namespace

const QImage& TPictureView::Reduced(const QImage& source, QSize size) {
  if (reducedGeneration_ != generation_ || reduced_.size() != size) {
    // Smooth scaling works on 32-bit pixels. A 24-bit or 8-bit indexed picture reduced to half or
    // less is first averaged over whole blocks straight from the bitmap's own pixels, so that only
    // a reduced copy of it is ever made; one reduced less is converted whole.
    const bool averages = source.format() == QImage::Format_BGR888 || source.format() == QImage::Format_Indexed8;
    const int factor = std::min(source.width() / size.width(), source.height() / size.height());
    const QImage scalable = !averages     ? source
                            : factor >= 2 ? AveragedBlocks(source, factor)
                                          : source.convertToFormat(QImage::Format_RGB32);
    reduced_ = scalable.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    reducedGeneration_ = generation_;
  }
  return reduced_;
}

void TPictureView::Paint() {
  const TGraphic* graphic = ShownPicture().Graphic();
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

void TPictureView::enterEvent(QEnterEvent*) {
  if (OnMouseEnter) OnMouseEnter(*this);
}

void TPictureView::leaveEvent(QEvent*) {
  if (OnMouseExit) OnMouseExit(*this);
}

}  // namespace kolbrix::widgets
