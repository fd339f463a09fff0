#pragma once

#include <QCursor>
#include <QDialog>
#include <QPoint>

#include "formats/core/Bitmap.h"
#include "formats/core/Graphic.h"

class QPushButton;

namespace kolbrix::widgets {
class TImage;
class TProEffectImage;
}  // namespace kolbrix::widgets

namespace kolbrix::selection {

// A sample of selecting a zone of a picture: a rubber band dragged out on the picture, which can
// then be dragged elsewhere; grey levels or the negative applied to the zone (to the whole picture
// while there is none); the picture copied to the clipboard. The frame is drawn on the control's
// picture only, never into the backing bitmap that the effects and the copy work on.
class TSelectForm : public QDialog {
 public:
  TSelectForm();

  static constexpr QSize kClientSize{925, 588};

  // The picture to work on: the control's and, as a copy, the backing bitmap's.
  void SetPicture(const formats::TBitmap& bitmap);

  const formats::TBitmap& BackingBitmap() const { return backing_; }
  bool HasSelection() const { return hasSelection_; }
  const formats::TRect& Selection() const { return selection_; }
  // The cursor over the zone: "move.cur" from the folder the program started in, else the
  // desktop's move cursor.
  const QCursor& MoveCursor() const { return moveCursor_; }

  widgets::TProEffectImage* Image1 = nullptr;
  widgets::TImage* Image1DD = nullptr;
  QPushButton* GrayButton = nullptr;
  QPushButton* NegativeButton = nullptr;
  QPushButton* Button1 = nullptr;

 private:
  void Bind(widgets::TImage& control);
  void Image1MouseDown(QPoint at);
  void Image1MouseMove(Qt::MouseButtons buttons, QPoint at);
  void Image1MouseUp(QPoint at);
  void MoveZone(QPoint at);
  void DrawZone(QPoint at);
  void GrayButtonClick();
  void NegativeButtonClick();
  void Button1Click();
  // The selection, or the whole backing bitmap while there is none.
  formats::TRect EffectZone() const;
  void ShowBacking();
  bool StrictlyInside(QPoint at) const;
  // The selection copied back from the backing bitmap, which erases its frame.
  void RestoreZone();
  void DrawFrame();

  formats::TBitmap backing_;
  formats::TRect selection_{0, 0, 0, 0};
  bool hasSelection_ = false;
  bool moving_ = false;
  QPoint press_;
  QPoint last_;
  QCursor moveCursor_{Qt::SizeAllCursor};
};

}  // namespace kolbrix::selection
