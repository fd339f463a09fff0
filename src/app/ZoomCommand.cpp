// The toolbar's zoom view: the working picture alone on the whole screen.
#include "app/PrincipalForm.h"
#include "app/ViewForm.h"
#include "widgets/ImageAdapter.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::app {

void TPrincipalForm::Image14Click() {
  if (!ViewForm) return;
  ViewForm->Image1->SetPicture(ImageCible->Picture());
  ViewForm->exec();
}

}  // namespace kolbrix::app
