#pragma once

namespace kolbrix::app {

// Registers the file formats, creates the application and the program's windows in their order,
// shows the main window and runs the message loop until it closes.
int RunKolbrix(int argc, char** argv);

}  // namespace kolbrix::app
