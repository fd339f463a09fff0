// The main window's acquisition command and the picture the scanner hands over.
#include "app/PrincipalForm.h"
#include "platform/MessageDialogs.h"
#include "scan/Twain.h"
#include "widgets/GradientPanel.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::app {

namespace {

const char* const kNoScannerLibrary = "Le driver Twain n' est pas encore installé !      ";

}  // namespace

void TPrincipalForm::Acquriruneimage1Click() {
  if (!Twain->LoadLibrary() || !Twain->LoadSourceManager()) {
    platform::ShowMessage(kNoScannerLibrary);
    return;
  }
  const int index = Twain->SelectSource();
  if (index < 0 || !Twain->Source(index).Load()) return;
  Twain->Acquire(index);
}

void TPrincipalForm::TwainTwainAcquire(scan::TTwain&, int, const formats::TBitmap& image, bool& cancel) {
  ImageCible->Picture().Assign(&image);
  cancel = true;  // the first picture of the run only
  UpdateSizeStatus(GPanel1);
}

}  // namespace kolbrix::app
