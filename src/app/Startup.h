#pragma once

namespace kolbrix::app {

// The format units ask and warn through the program's dialogs and the desktop's beep; called once
// the application exists.
void ConnectFormatHost();

// Registers the file formats, creates the application and the program's windows in their order,
// shows the main window and runs the message loop until it closes.
int RunKolbrix(int argc, char** argv);

}  // namespace kolbrix::app
