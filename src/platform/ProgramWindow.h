#pragma once

#include <QString>

class QWidget;

namespace kolbrix::platform {

// What the dialogs of every service need to know of the program: the window they are placed
// against and owned by, and the caption of the simple message boxes.

// None until the main window exists.
QWidget* MainForm();
void SetMainForm(QWidget* form);

const QString& ProgramTitle();
void SetProgramTitle(const QString& title);

}  // namespace kolbrix::platform
