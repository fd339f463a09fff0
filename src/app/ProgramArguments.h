#pragma once

#include <string>

namespace kolbrix::app {

// What the command line asks of the program: its usage, its version, a mistake to report, or a start with at
// most one file to open. The toolkit's own options (-display, -platform, -style, ...) are left
// for the toolkit.
struct TProgramArguments {
  bool Help = false;
  bool Version = false;
  std::string Error;  // empty when the command line is right
  std::string File;   // empty when none was named
};

// Reads the command line before the toolkit starts, so that the usage and the mistakes are
// answered without a display.
TProgramArguments ParseProgramArguments(int argc, const char* const* argv);

}  // namespace kolbrix::app
