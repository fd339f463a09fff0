// The main window's print commands: preview, print, printer choice and page setup.
#include "app/PrincipalForm.h"
#include "platform/CurrentPrinter.h"
#include "platform/MessageDialogs.h"
#include "print/QuickReportImage.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::app {

namespace {

const char* const kPrintQuestion = "Voulez-vous vraiment imprimer cette image ?            ";

// Graphic() is tested for null before Empty() is called on it, so a view without a picture counts
// as holding none.
bool HoldsPicture(const formats::TPicture& picture) { return picture.Graphic() && !picture.Graphic()->Empty(); }

}  // namespace

void TPrincipalForm::N21Click() {
  if (!QuickReportImage || !HoldsPicture(ImageCible->Picture())) return;
  // The working picture is handed over on each command, so the report follows later edits and does
  // not show what an earlier preview left in QRImage1.
  QuickReportImage->QRImage1.SetPicture(ImageCible->Picture());
  QuickReportImage->Preview(*Printer);
}

void TPrincipalForm::Imprimer1Click() {
  if (!QuickReportImage || !HoldsPicture(ImageCible->Picture())) return;
  // An answer other than mrYes leaves here, before the report or the printer is touched.
  if (platform::MessageDlgCentre(kPrintQuestion, platform::mtConfirmation, {platform::mbYes, platform::mbNo}) !=
      platform::mrYes)
    return;
  QuickReportImage->QRImage1.SetPicture(ImageCible->Picture());
  QuickReportImage->Print(*Printer);
}

void TPrincipalForm::Slectionnerlimprimante1Click() { Printer->Select(); }

void TPrincipalForm::Configurerlimpression1Click() { Printer->SetupPage(); }

}  // namespace kolbrix::app
