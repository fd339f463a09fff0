/*
 * Takes the program from its command line to the running message loop. Requests that can be
 * answered in text end the run early; otherwise the formats are registered, the application is
 * created, and the windows are built and linked to the main one. The order matters: translated
 * texts need the language first, and the windows need the application.
 */
#include "app/Startup.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <QTimer>

#include "app/ProgramArguments.h"
#include "cli/CommandLine.h"
#include "cli/ToolDocuments.h"
#include "formats/FormatRegistration.h"
#include "formats/core/Translation.h"
#include "platform/Application.h"
#include "platform/ProgramWindow.h"
#include "widgets/GradientPanel.h"

namespace kolbrix::app {

namespace {

// The stream is a parameter because the function also serves as a callback for the command-line
// library; --help passes stdout.
void PrintUsage(FILE* out) {
  std::fprintf(out, "%s kolbrix [FILE]\n", formats::Tr("Usage:"));
  std::fputs(formats::Tr("Starts KOLBRIX and opens FILE, a picture in one of the formats the program reads,\n"
                         "as its Open command would. --help prints this help, --version the program's\n"
                         "version and those of the libraries it uses. Exit status: 0, or 2 for a usage error.\n"),
             out);
}

// The program's manual page or completions, for the build.
std::optional<int> PrintDocument(int argc, char** argv) {
  // The program's own name is left out of the list. An empty result means that no document was
  // asked for and the start goes on.
  return cli::PrintRequestedDocument(
      std::vector<std::string>(argv + 1, argv + argc),
      {.Program = "kolbrix",
       .Summary = formats::Tr("capture the screen; open, view, adjust, convert, print, scan and store pictures"),
       .PrintUsage = PrintUsage,
       .OptionTables = {{{"help", 'h', "", formats::Tr("print this help and exit"), nullptr},
                         {"version", 0, "", formats::Tr("print the version and exit"), nullptr}}}});
}

int PrintVersion() {
  cli::PrintVersion("kolbrix");
  std::printf("Qt %s\n", qVersion());
  return cli::kExitOk;
}

}  // namespace

// The registration is declared right after the main window, so it is in force before the other
// windows are constructed and is withdrawn after they are destroyed, while the main window still
// exists.
TMainFormRegistration::TMainFormRegistration(TPrincipalForm& form) { platform::SetMainForm(&form); }

TMainFormRegistration::~TMainFormRegistration() { platform::SetMainForm(nullptr); }

// The members exist by the time this body runs. The main window receives plain pointers and does
// not own them; until they are set its commands find null.
TProgramWindows::TProgramWindows() {
  PrincipalForm.CommandForm = &CommandForm;
  PrincipalForm.ConfigureForm = &ConfigureForm;
  PrincipalForm.QuickReportImage = &QuickReportImage;
  PrincipalForm.InternetForm = &InternetForm;
  PrincipalForm.ViewForm = &ViewForm;
  PrincipalForm.ProposForm = &ProposForm;
  PrincipalForm.CaptureForm = &CaptureForm;
}

int RunKolbrix(int argc, char** argv) {
  // Must come first: the usage text and the error messages below are translated as they are made.
  formats::SpeakTheUsersLanguage();
  // Answered before the toolkit starts, which needs a display.
  if (const std::optional<int> status = PrintDocument(argc, argv)) return *status;
  const TProgramArguments command = ParseProgramArguments(argc, argv);
  if (command.Help) {
    PrintUsage(stdout);
    return 0;
  }
  if (command.Version) return PrintVersion();
  if (!command.Error.empty()) return cli::UsageError("kolbrix", command.Error);
  // The save dialogs' list of formats is built once, on first use, from the registered ones; a
  // format registered after that would be missing from it.
  formats::RegisterFileFormats();
  platform::TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("KOLBRIX 1.1"));
  application.setWindowIcon(platform::ProgramIcon());
  // Declared after the application, so the windows are destroyed before it, as Qt requires of
  // widgets.
  TProgramWindows windows;
  TPrincipalForm& principalForm = windows.PrincipalForm;
  principalForm.show();
  // The zero timer fires once exec() runs the loop, so the file opens with events being handled.
  // The captured references stay valid because both objects outlive exec().
  if (!command.File.empty()) QTimer::singleShot(0, &principalForm, [&] { principalForm.OpenHandedFile(command.File); });
  return application.exec();
}

}  // namespace kolbrix::app
