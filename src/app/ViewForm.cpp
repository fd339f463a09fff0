#include "app/ViewForm.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "formats/core/Picture.h"
#include "widgets/CentreControl.h"
#include "widgets/ImageAdapter.h"

namespace kolbrix::app {

TViewForm::TViewForm(QWidget* owner) : QDialog(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral(" Zooms"));
  resize(kClientWidth, kClientHeight);
  Image1 = new widgets::TImageAdapter(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(9, 7, 697, 457);
  ssCentreControl1 = new widgets::TssCentreControl(this);
  ssCentreControl1->SetControl(Image1);
  ssCentreControl1->OnCentre = [this](widgets::TssCentreControl&) { FormActivate(); };
  // The pop-up menu has no items: a right-click anywhere only closes the window.
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &QWidget::close);
}

void TViewForm::FormActivate() {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect whole(0, 0, screen.width(), screen.height());
  const QSize view(screen.width() - kMargin, screen.height() - kMargin);
  if (geometry() == whole && Image1->size() == view) return;
  setGeometry(whole);
  Image1->resize(view);
  // The window system may report the new size later or not at all: the view is centred now.
  ssCentreControl1->Centre();
}

bool TViewForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

// Shown maximised at once, not first at its stored size.
void TViewForm::showEvent(QShowEvent* event) {
  FormActivate();
  QDialog::showEvent(event);
}

void TViewForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ssCentreControl1->Centre();
}

void TViewForm::done(int result) {
  Image1->SetPicture(formats::TPicture());
  QDialog::done(result);
}

}  // namespace kolbrix::app
