#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QWidget>

#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"
#include "view/DrawRect.h"

namespace kolbrix::widgets {

// A control that shows one picture, laid out centred, proportional, stretched or zoomed, opaque
// or transparent. It draws on its parent's surface: what the picture leaves unpainted shows the
// parent. The image view of the main window and the zoom view's picture are both of this kind.
class TPictureView : public QWidget {
 public:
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

  // Where the picture is drawn, in client coordinates; and where one of width x height would be.
  formats::TRect DrawRect() const;
  formats::TRect DrawRectFor(int width, int height) const;
  // Proposes the picture's size for an automatic resize; always accepts.
  bool CanAutoSize(int& newWidth, int& newHeight) const;
  // Follows a change of the picture or of a layout setting: size, transparency, opacity and a
  // repaint.
  void WorkingPictureChanged();

  std::function<void(TPictureView&)> OnMouseEnter;
  std::function<void(TPictureView&)> OnMouseExit;
  formats::TProgressEvent OnProgress;

  static constexpr int kDefaultSize = 105;

 protected:
  explicit TPictureView(QWidget* parent);

  // The picture shown.
  virtual formats::TPicture& ShownPicture() = 0;
  const formats::TPicture& ShownPicture() const { return const_cast<TPictureView*>(this)->ShownPicture(); }
  // Makes the view follow the picture's changes and its decoding progress.
  void Follow(formats::TPicture& picture);

  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void SetLayoutFlag(bool& flag, bool value);
  void Progress(formats::TGraphic& sender, formats::TProgressStage stage, int percentDone, const std::string& message);
  void Paint();
  // The picture as an image at its natural size: a bitmap's own pixels, cleared where it draws
  // transparently; any other graphic as it draws itself.
  QImage SourceImage();
  // The picture reduced to size with area averaging, kept until the picture or the size changes.
  const QImage& Reduced(const QImage& source, QSize size);

  view::TViewLayout layout_;
  bool transparent_ = false;
  bool incrementalDisplay_ = false;
  bool autoSize_ = false;
  bool zoomEven_ = true;
  bool drawing_ = false;

  formats::TBitmap rendered_;  // an opaque graphic that is no bitmap, drawn at its natural size
  QImage source_;              // the picture's image, once made
  QImage reduced_;
  uint64_t generation_ = 0;
  uint64_t reducedGeneration_ = UINT64_MAX;
};

}  // namespace kolbrix::widgets
