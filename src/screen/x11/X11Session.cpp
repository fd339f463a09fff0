/*
 * Opens the X11 desktop session, which holds one connection and lends it to both the capture and
 * the shell, unless the session is a Wayland one and X11 was not forced.
 */
#include "screen/x11/X11Session.h"

#include "screen/core/WaylandSession.h"
#include "screen/x11/X11DesktopShell.h"
#include "screen/x11/X11ScreenCapture.h"
#include "screen/x11/XcbConnection.h"

namespace kolbrix::screen::x11 {

namespace {

class TX11Session : public TDesktopSession {
 public:
  TX11Session() : capture_(connection_), shell_(connection_) {}

  TScreenCapture& Capture() override { return capture_; }
  TDesktopShell* Shell() override { return &shell_; }

 private:
  // Must stay the first member: the other two keep references to it, so it has to be built before
  // them and destroyed after them.
  TXcbConnection connection_;
  TX11ScreenCapture capture_;
  TX11DesktopShell shell_;
};

}  // namespace

std::unique_ptr<TDesktopSession> OpenSession(bool forced) {
  if (!forced && InWaylandSession()) return nullptr;
  return std::make_unique<TX11Session>();
}

}  // namespace kolbrix::screen::x11
