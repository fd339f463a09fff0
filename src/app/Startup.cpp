#include "app/Startup.h"

#include <cstdio>

#include <QTimer>

#include "app/PrincipalForm.h"
#include "app/ProgramArguments.h"
#include "app/ViewForm.h"
#include "capture/CaptureForm.h"
#include "cli/CommandLine.h"
#include "formats/FormatRegistration.h"
#include "formats/core/Translation.h"
#include "info/CommandForm.h"
#include "info/InternetForm.h"
#include "info/ProposForm.h"
#include "platform/Application.h"
#include "platform/ProgramWindow.h"
#include "print/QuickReportImage.h"
#include "selection/SelectForm.h"
#include "sysinfo/ConfigureForm.h"
#include "widgets/GradientPanel.h"

namespace kolbrix::app {

namespace {

void PrintUsage(FILE* out) {
  std::fprintf(out, "%s kolbrix [FILE]\n", formats::Tr("Usage:"));
  std::fputs(formats::Tr("Starts KOLBRIX and opens FILE, a picture in one of the formats the program reads,\n"
                         "as its Open command would. --help prints this help, --version the program's\n"
                         "version and those of the libraries it uses. Exit status: 0, or 2 for a usage error.\n"),
             out);
}

int PrintVersion() {
  cli::PrintVersion("kolbrix");
  std::printf("Qt %s\n", qVersion());
  return cli::kExitOk;
}

}  // namespace

int RunKolbrix(int argc, char** argv) {
  formats::SpeakTheUsersLanguage();
  // Answered before the toolkit starts, which needs a display.
  const TProgramArguments command = ParseProgramArguments(argc, argv);
  if (command.Help) {
    PrintUsage(stdout);
    return 0;
  }
  if (command.Version) return PrintVersion();
  if (!command.Error.empty()) return cli::UsageError("kolbrix", command.Error);
  formats::RegisterFileFormats();
  platform::TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("KOLBRIX 1.1"));
  application.setWindowIcon(platform::ProgramIcon());
  TPrincipalForm principalForm;
  platform::SetMainForm(&principalForm);
  // The secondary windows, in their order; each lives as long as the main window.
  info::TCommandForm commandForm;
  principalForm.CommandForm = &commandForm;
  sysinfo::TConfigureForm configureForm;
  principalForm.ConfigureForm = &configureForm;
  print::TQuickReportImage quickReportImage;
  principalForm.QuickReportImage = &quickReportImage;
  info::TInternetForm internetForm;
  principalForm.InternetForm = &internetForm;
  TViewForm viewForm;
  principalForm.ViewForm = &viewForm;
  info::TProposForm proposForm;
  principalForm.ProposForm = &proposForm;
  // No command shows this one.
  selection::TSelectForm selectForm;
  // Last: the region overlay, which takes its picture of the desktop each time it is used.
  capture::TCaptureForm captureForm(*principalForm.ImageCible);
  principalForm.CaptureForm = &captureForm;
  principalForm.show();
  if (!command.File.empty()) QTimer::singleShot(0, &principalForm, [&] { principalForm.OpenHandedFile(command.File); });
  const int result = application.exec();
  platform::SetMainForm(nullptr);
  return result;
}

}  // namespace kolbrix::app
