#pragma once

#include <exception>
#include <functional>
#include <initializer_list>
#include <string>

class QWidget;

namespace kolbrix::platform {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };
using TMsgDlgButtons = std::initializer_list<TMsgDlgBtn>;

// The answers of a modal dialog.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The standard message dialog of a kind ("Confirmation", "Information", ...) with the given
// buttons ("&Oui", "&Non", "OK", "Annuler"), shown modally and centred over the main window.
// Returns the button pressed; closing the dialog otherwise counts as its cancelling button.
TModalResult MessageDlgCentre(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons);

// A simple message box captioned with the application title, one OK button, centred on the screen.
void ShowMessage(const std::string& message);

// The default error report: the error's text in a simple message box. The program carries on.
void ShowException(std::exception_ptr error);

// Runs a command; an error that leaves it gets the default error report.
void RunReportingErrors(const std::function<void()>& command);

}  // namespace kolbrix::platform
