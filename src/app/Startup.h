#pragma once

#include "app/PrincipalForm.h"
#include "app/ViewForm.h"
#include "capture/CaptureForm.h"
#include "info/CommandForm.h"
#include "info/InternetForm.h"
#include "info/ProposForm.h"
#include "print/QuickReportImage.h"
#include "selection/SelectForm.h"
#include "sysinfo/ConfigureForm.h"

namespace kolbrix::app {

// Makes the main window the program's main form for as long as it lives.
class TMainFormRegistration {
 public:
  explicit TMainFormRegistration(TPrincipalForm& form);
  ~TMainFormRegistration();
  TMainFormRegistration(const TMainFormRegistration&) = delete;
  TMainFormRegistration& operator=(const TMainFormRegistration&) = delete;
};

// The program's nine windows, created in their order and known to the main window, as the
// program starts; destroyed in the reverse order.
struct TProgramWindows {
  TProgramWindows();

  TPrincipalForm PrincipalForm;
  TMainFormRegistration Registration{PrincipalForm};
  info::TCommandForm CommandForm;
  sysinfo::TConfigureForm ConfigureForm;
  print::TQuickReportImage QuickReportImage;
  info::TInternetForm InternetForm;
  TViewForm ViewForm;
  info::TProposForm ProposForm;
  // No command shows this one.
  selection::TSelectForm SelectForm;
  // Last: the region overlay, which takes its picture of the desktop each time it is used.
  capture::TCaptureForm CaptureForm{*PrincipalForm.ImageCible};
};

// Registers the file formats, creates the application and the program's windows in their order,
// shows the main window and runs the message loop until it closes.
int RunKolbrix(int argc, char** argv);

}  // namespace kolbrix::app
