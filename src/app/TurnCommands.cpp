// The toolbar's quarter turns and mirrors: they change the working picture only, so the original,
// the file and the status line stay as they were.
#include "app/PrincipalForm.h"
#include "view/PictureTurns.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::app {

namespace {

void MirrorWorkingPicture(widgets::TImageColorizer& image, view::TMirrorKind kind) {
  view::MirrorPicture(image.Picture(), kind);
  // Shown at once, not when the program is next idle.
  image.repaint();
}

}  // namespace

void TPrincipalForm::tiaonImageButton2Click() { MirrorWorkingPicture(*ImageCible, view::mkLeftRight); }

void TPrincipalForm::tiaonImageButton1Click() { MirrorWorkingPicture(*ImageCible, view::mkTopBottom); }

void TPrincipalForm::Image9Click() { view::RotateBitmap(-90, ImageCible->Picture(), ImageCible->Picture()); }

void TPrincipalForm::Image10Click() { view::RotateBitmap(90, ImageCible->Picture(), ImageCible->Picture()); }

}  // namespace kolbrix::app
