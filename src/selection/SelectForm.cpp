/*
 * Keeps two copies of the picture in step: the one Image1 shows, which carries the selection
 * frame, and backing_, which does not. Mouse events change the selection in a fixed order: the old
 * frame is erased from backing_, selection_ changes, and the new frame is drawn. The effect
 * buttons write into backing_ first and then copy it whole to the control.
 */
#include "selection/SelectForm.h"

#include <QPushButton>
#include <QScreen>

#include "formats/core/Canvas.h"
#include "formats/core/Picture.h"
#include "platform/Clipboard.h"
#include "platform/WindowPlacement.h"
#include "selection/CursorFiles.h"
#include "view/ZoneEffects.h"
#include "widgets/ProEffectImage.h"

namespace kolbrix::selection {

using formats::TRect;

namespace {

QPushButton* AddButton(QWidget* parent, const QString& caption, const QRect& geometry) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(geometry);
  return button;
}

}  // namespace

TSelectForm::TSelectForm() {
  setObjectName(QStringLiteral("SelectForm"));
  setWindowTitle(QStringLiteral("Exemple sur la sélection d'une zone d'une image"));
  // The inside of a 933 x 622 window.
  resize(kClientSize);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  platform::PlaceOnShow(
      *this, [this](const QRect& frame) { return platform::CentredOver(frame, screen()->availableGeometry()); });

  Image1 = new widgets::TProEffectImage(this);
  Image1->setGeometry(16, 16, 697, 553);
  Image1->setCursor(Qt::CrossCursor);
  Bind(*Image1);
  Image1DD = new widgets::TImage(this);
  Image1DD->setGeometry(760, 320, 121, 217);
  Image1DD->SetAutoSize(true);
  Image1DD->SetCenter(true);
  Bind(*Image1DD);
  GrayButton = AddButton(this, QStringLiteral("Niveaux de Gris"), QRect(736, 16, 105, 41));
  connect(GrayButton, &QPushButton::clicked, this, [this] { GrayButtonClick(); });
  NegativeButton = AddButton(this, QStringLiteral("Négatif"), QRect(736, 64, 105, 41));
  connect(NegativeButton, &QPushButton::clicked, this, [this] { NegativeButtonClick(); });
  Button1 = AddButton(this, QStringLiteral("Copier"), QRect(752, 112, 75, 25));
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

  backing_.Assign(Image1->Picture().Bitmap());
  if (const std::optional<QCursor> cursor = selection::LoadCursorFile(QStringLiteral("move.cur")))
    moveCursor_ = *cursor;
}

// Both controls act on Image1, each with its own coordinates.
void TSelectForm::Bind(widgets::TImage& control) {
  // Without tracking, Qt reports moves only while a button is down, and the cursor could not
  // change on mere hovering.
  control.setMouseTracking(true);
  control.OnMouseDown = [this](Qt::MouseButton, QPoint at) { Image1MouseDown(at); };
  control.OnMouseMove = [this](Qt::MouseButtons buttons, QPoint at) { Image1MouseMove(buttons, at); };
  control.OnMouseUp = [this](Qt::MouseButton, QPoint at) { Image1MouseUp(at); };
}

void TSelectForm::SetPicture(const formats::TBitmap& bitmap) {
  Image1->Picture().Assign(&bitmap);
  backing_.Assign(Image1->Picture().Bitmap());
  hasSelection_ = moving_ = false;
  // The old rectangle may not fit the new picture; an empty one leaves the next RestoreZone
  // nothing to copy.
  selection_ = {0, 0, 0, 0};
  Image1->setCursor(Qt::CrossCursor);
}

// The edges do not count as inside: in a zone from 10 to 20, x must be 11 to 19. A press on the
// frame's left or top edge therefore starts a new zone.
bool TSelectForm::StrictlyInside(QPoint at) const {
  return selection_.Left < at.x() && at.x() < selection_.Right && selection_.Top < at.y() && at.y() < selection_.Bottom;
}

// Uses selection_ as source and destination alike, so it must run before selection_ changes;
// otherwise the frame at the old place would stay on the picture.
void TSelectForm::RestoreZone() {
  formats::TCanvas backing(backing_);
  Image1->Canvas().CopyRect(selection_, backing, selection_);
  Image1->Invalidate();
}

void TSelectForm::DrawFrame() {
  Image1->Canvas().FrameRect(selection_);
  Image1->Invalidate();
}

void TSelectForm::Image1MouseDown(QPoint at) {
  press_ = at;
  if (hasSelection_ && StrictlyInside(at)) {
    // Decided once at the press and kept for the whole drag, so a mouse that outruns the zone
    // still moves it.
    moving_ = true;
    return;
  }
  RestoreZone();
  moving_ = false;
}

void TSelectForm::Image1MouseMove(Qt::MouseButtons buttons, QPoint at) {
  Image1->setCursor(hasSelection_ && StrictlyInside(at) ? moveCursor_ : QCursor(Qt::CrossCursor));
  if (buttons & Qt::LeftButton) {
    if (moving_)
      MoveZone(at);
    else
      DrawZone(at);
  }
  // Recorded on every move, with or without a button, so that the first step of a drag is measured
  // from the latest known position.
  last_ = at;
}

// The zone follows the mouse in each direction as long as it stays within the control.
void TSelectForm::MoveZone(QPoint at) {
  RestoreZone();
  const int dx = at.x() - last_.x(), dy = at.y() - last_.y();
  // Each axis is tested alone, so a zone stopped at one side still slides along it. A step that
  // would cross the edge is dropped whole, not shortened: at width 697, Right 690 and dx 10 would
  // give 700, so the zone stays at 690.
  if (selection_.Left + dx >= 0 && selection_.Right + dx <= Image1->width()) {
    selection_.Left += dx;
    selection_.Right += dx;
  }
  if (selection_.Top + dy >= 0 && selection_.Bottom + dy <= Image1->height()) {
    selection_.Top += dy;
    selection_.Bottom += dy;
  }
  DrawFrame();
}

// A new zone spans the press point and the mouse, limited to the control.
void TSelectForm::DrawZone(QPoint at) {
  RestoreZone();
  // On the press point's own column or row the rectangle would have no area, so selection_ is left
  // as it was.
  if (at.x() == press_.x() || at.y() == press_.y()) return;
  selection_ = formats::Normalized({press_.x(), press_.y(), at.x(), at.y()});
  // One test per side is enough while the press point lies within the control, since only the
  // mouse's corner can then be outside. At width 697, a mouse at x = -8 gives Left 0 and one at
  // 720 gives Right 697.
  if (selection_.Left < 0)
    selection_.Left = 0;
  else if (selection_.Right > Image1->width())
    selection_.Right = Image1->width();
  if (selection_.Top < 0)
    selection_.Top = 0;
  else if (selection_.Bottom > Image1->height())
    selection_.Bottom = Image1->height();
  hasSelection_ = true;
  DrawFrame();
}

// A click without movement drops the zone.
void TSelectForm::Image1MouseUp(QPoint at) {
  // Only the end points are compared, so a drag that returns to its press point drops the zone
  // too.
  if (at != press_) return;
  RestoreZone();
  Image1->setCursor(Qt::CrossCursor);
  // selection_ keeps its last numbers; hasSelection_ alone tells whether they count.
  hasSelection_ = moving_ = false;
}

TRect TSelectForm::EffectZone() const {
  return hasSelection_ ? selection_ : TRect{0, 0, backing_.Width(), backing_.Height()};
}

// The copy replaces the whole picture and the frame with it, so the frame has to be drawn again.
void TSelectForm::ShowBacking() {
  Image1->Picture().Assign(&backing_);
  if (hasSelection_) DrawFrame();
}

void TSelectForm::GrayButtonClick() {
  // Working on backing_ makes the effect last: applied to the control's picture only, it would be
  // undone by the next RestoreZone. Effects add up, each starting from the result of the one
  // before.
  view::GrayZone(backing_, EffectZone());
  ShowBacking();
}

void TSelectForm::NegativeButtonClick() {
  view::NegativeZone(backing_, EffectZone());
  ShowBacking();
}

// The whole backing bitmap, not only the zone.
void TSelectForm::Button1Click() {
  if (!hasSelection_) return;
  formats::TPicture copy;
  copy.Assign(&backing_);
  platform::ClipboardAssign(copy);
}

}  // namespace kolbrix::selection
