#include "app/Startup.h"

#include "app/PrincipalForm.h"
#include "formats/FormatRegistration.h"
#include "platform/Application.h"

namespace kolbrix::app {

int RunKolbrix(int argc, char** argv) {
  formats::RegisterFileFormats();
  platform::TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("KOLBRIX 1.1"));
  TPrincipalForm principalForm;
  application.SetMainForm(&principalForm);
  // The secondary windows are created here, after the main window, as they join the program.
  principalForm.show();
  const int result = application.exec();
  application.SetMainForm(nullptr);
  return result;
}

}  // namespace kolbrix::app
