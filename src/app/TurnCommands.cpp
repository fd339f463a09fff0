// The toolbar's quarter turns and mirrors: they change the working picture only, so the original,
// the file and the status line stay as they were.
#include "app/PrincipalForm.h"
#include "view/PictureTurns.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::app {

void TPrincipalForm::tiaonImageButton2Click() { MirrorWorkingPicture(view::mkLeftRight); }

void TPrincipalForm::tiaonImageButton1Click() { MirrorWorkingPicture(view::mkTopBottom); }

void TPrincipalForm::Image9Click() { view::RotateBitmap(-90, ImageCible->Picture(), ImageCible->Picture()); }

void TPrincipalForm::Image10Click() { view::RotateBitmap(90, ImageCible->Picture(), ImageCible->Picture()); }

void TPrincipalForm::MirrorWorkingPicture(view::TMirrorKind kind) {
  view::MirrorPicture(ImageCible->Picture(), kind);
  // Shown at once, not when the program is next idle.
  ImageCible->repaint();
}

}  // namespace kolbrix::app
