// The Aide menu's windows: each one shows modally, centred over the main window.
#include "app/PrincipalForm.h"
#include "info/CommandForm.h"
#include "info/InternetForm.h"
#include "info/ProposForm.h"
#include "sysinfo/ConfigureForm.h"

namespace kolbrix::app {

namespace {

void ShowModal(QDialog* window) {
  if (window) window->exec();
}

}  // namespace

void TPrincipalForm::Commandes1Click() { ShowModal(CommandForm); }

void TPrincipalForm::Windows1Click() { ShowModal(ConfigureForm); }

void TPrincipalForm::Internet1Click() { ShowModal(InternetForm); }

void TPrincipalForm::Apropos1Click() { ShowModal(ProposForm); }

}  // namespace kolbrix::app
