#pragma once

#include <vector>

#include <QKeySequence>

namespace kolbrix::app {

class TPrincipalForm;

// A command handler of the main window; none for the commands this build does not have yet,
// whose items and pictures are shown disabled.
using TCommandHandler = void (TPrincipalForm::*)();

// One item of the main menu; an item without a name is a separator line.
struct TMenuCommand {
  const char* Menu;
  const char* Name;
  const char* Caption;  // exact, blanks included
  QKeySequence Shortcut;
  TCommandHandler Handler;
  const char* Icon;  // theme picture, or none
};

// One picture of the toolbar.
struct TToolCommand {
  int X;
  const char* Name;
  TCommandHandler Handler;
  const char* Icon;
};

// The main window's menus and toolbar are made from these tables (CreateMenus and CreateToolbar
// live beside them), so that the window itself needs no knowledge of them.
const std::vector<TMenuCommand>& MenuCommands();
const std::vector<TToolCommand>& ToolCommands();

}  // namespace kolbrix::app
