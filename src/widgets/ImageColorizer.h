#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QWidget>

#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"
#include "view/ColorizerPipeline.h"
#include "view/DrawRect.h"

namespace kolbrix::widgets {

// The image view: shows the working picture of its colorizer pipeline, laid out centred,
// proportional, stretched or zoomed, opaque or transparent.
class TImageColorizer : public QWidget {
 public:
  explicit TImageColorizer(QWidget* parent = nullptr);

  // The unaltered picture; a change of it re-derives the working picture.
  formats::TPicture& PictureOriginal() { return pipeline_.PictureOriginal(); }
  void SetPictureOriginal(const formats::TPicture& picture) { pipeline_.PictureOriginal().Assign(picture); }
  // The working picture: shown, saved, copied and printed.
  formats::TPicture& Picture() { return pipeline_.Picture(); }
  view::TColorizerPipeline& Pipeline() { return pipeline_; }

  bool Center() const { return layout_.Center; }
  void SetCenter(bool value) { SetLayoutFlag(layout_.Center, value); }
  bool Proportional() const { return layout_.Proportional; }
  void SetProportional(bool value) { SetLayoutFlag(layout_.Proportional, value); }
  bool Stretch() const { return layout_.Stretch; }
  void SetStretch(bool value) { SetLayoutFlag(layout_.Stretch, value); }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value) { SetLayoutFlag(transparent_, value); }
  bool IncrementalDisplay() const { return incrementalDisplay_; }
  void SetIncrementalDisplay(bool value) { incrementalDisplay_ = value; }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value) { autoSize_ = value; }
  int ZoomX() const { return layout_.ZoomX; }
  void SetZoomX(int value);
  int ZoomY() const { return layout_.ZoomY; }
  void SetZoomY(int value);
  bool ZoomEven() const { return zoomEven_; }
  void SetZoomEven(bool value);

  bool PicGrayScale() const { return pipeline_.PicGrayScale(); }
  void SetPicGrayScale(bool value) { pipeline_.SetPicGrayScale(value); }
  bool PicInvert() const { return pipeline_.PicInvert(); }
  void SetPicInvert(bool value) { pipeline_.SetPicInvert(value); }

  // Where the working picture is drawn, in client coordinates.
  formats::TRect DrawRect() const;
  // Proposes the picture's size for an automatic resize; always accepts.
  bool CanAutoSize(int& newWidth, int& newHeight) const;
  // Follows a change of the working picture or of a layout setting: size, transparency,
  // opacity and a repaint.
  void WorkingPictureChanged();

  std::function<void(TImageColorizer&)> OnMouseEnter;
  std::function<void(TImageColorizer&)> OnMouseExit;
  formats::TProgressEvent OnProgress;

  static constexpr int kDefaultSize = 105;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void SetLayoutFlag(bool& flag, bool value);
  void Progress(formats::TGraphic& sender, formats::TProgressStage stage, int percentDone, const std::string& message);
  void Paint();
  // The working picture as an image at its natural size, transparent pixels cleared when it
  // draws transparently.
  QImage SourceImage();
  // The picture reduced to size with area averaging, kept until the picture or the size changes.
  const QImage& Reduced(const QImage& source, QSize size);

  view::TColorizerPipeline pipeline_;
  view::TViewLayout layout_;
  bool transparent_ = false;
  bool incrementalDisplay_ = false;
  bool autoSize_ = false;
  bool zoomEven_ = true;
  bool drawing_ = false;

  formats::TBitmap rendered_;  // a graphic that is no bitmap, drawn at its natural size
  bool renderedValid_ = false;
  QImage transparentImage_;
  QImage reduced_;
  uint64_t generation_ = 0;
  uint64_t reducedGeneration_ = UINT64_MAX;
};

}  // namespace kolbrix::widgets
