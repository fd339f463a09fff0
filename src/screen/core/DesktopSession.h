#pragma once

#include "screen/core/DesktopShell.h"
#include "screen/core/ScreenCapture.h"

namespace kolbrix::screen {

// What a backend offers in the session the program runs in: its screen and, where the desktop
// lets a program change them, its shell's windows and wallpaper.
class TDesktopSession {
 public:
  virtual ~TDesktopSession() = default;

  virtual TScreenCapture& Capture() = 0;
  // None where the desktop keeps its windows and wallpaper to itself.
  virtual TDesktopShell* Shell() = 0;
};

}  // namespace kolbrix::screen
