#include "app/Startup.h"

#include <QApplication>

#include "app/PrincipalForm.h"
#include "formats/FormatRegistration.h"
#include "formats/core/FormatHost.h"
#include "platform/Application.h"
#include "platform/MessageDialogs.h"

namespace kolbrix::app {

void ConnectFormatHost() {
  formats::TFormatHost& host = formats::FormatHost();
  host.PcxBeep = [] { QApplication::beep(); };
  host.TargaConvertQuestion = [](const std::string& question) {
    return platform::MessageDlgCentre(question, platform::mtWarning, {platform::mbOK, platform::mbCancel}) ==
           platform::mrOk;
  };
}

int RunKolbrix(int argc, char** argv) {
  formats::RegisterFileFormats();
  platform::TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("KOLBRIX 1.1"));
  ConnectFormatHost();
  TPrincipalForm principalForm;
  application.SetMainForm(&principalForm);
  // The secondary windows are created here, after the main window, as they join the program.
  principalForm.show();
  const int result = application.exec();
  application.SetMainForm(nullptr);
  return result;
}

}  // namespace kolbrix::app
