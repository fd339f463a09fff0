/*
 * Holds the main window's pointer, which it does not own, and the program's title, empty until
 * set, for the dialogs to read.
 */
#include "platform/ProgramWindow.h"

namespace kolbrix::platform {

namespace {

QWidget* mainForm = nullptr;

QString& Title() {
  static QString title;
  return title;
}

}  // namespace

QWidget* MainForm() { return mainForm; }

void SetMainForm(QWidget* form) { mainForm = form; }

const QString& ProgramTitle() { return Title(); }

void SetProgramTitle(const QString& title) { Title() = title; }

}  // namespace kolbrix::platform
