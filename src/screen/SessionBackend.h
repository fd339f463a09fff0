#pragma once

#include "screen/core/DesktopShell.h"
#include "screen/core/ScreenCapture.h"

namespace kolbrix::screen {

// The screen of the session the program runs in, through the backend chosen at the first use:
// the one the environment variable KOLBRIX_CAPTURE names, else the first of the factory's
// table that serves the session. Without one, a stand-in whose Unavailable() says why and whose
// other operations raise ENoDesktopToCapture.
TScreenCapture& SessionCapture();

// The shell of that session's desktop; none when its backend has none, or without a backend.
TDesktopShell* SessionShell();

// While it lives, SessionCapture() and SessionShell() hand out this capture and shell instead
// of the session's own, which is not looked for meanwhile: how tests put a backend of their own
// in the program's place.
class TInstalledBackend {
 public:
  explicit TInstalledBackend(TScreenCapture& capture, TDesktopShell* shell = nullptr);
  ~TInstalledBackend();
  TInstalledBackend(const TInstalledBackend&) = delete;
  TInstalledBackend& operator=(const TInstalledBackend&) = delete;

 private:
  TScreenCapture* previousCapture_;
  TDesktopShell* previousShell_;
};

}  // namespace kolbrix::screen
