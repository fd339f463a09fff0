#pragma once

#include <memory>
#include <string>

#include "support/ScriptSession.h"
#include "support/SwaySession.h"

namespace kolbrix::test {

// The Wayland test window (kolbrix-wayland-test-window) in a sway session, shown until the
// object goes; its pixels are TestWindowPixel's. The compositor gives it its size and place.
class TWaylandTestWindow {
 public:
  // options as the program takes them ("--app-id ID", "--pointer X Y W H"). Waits until it shows.
  TWaylandTestWindow(const TSwaySession& session, const std::string& options = "");

  bool Shown() const { return shown_; }
  // With --pointer: moves the pointer to (x, y) of the desktop ("move X Y"), presses or releases a
  // button ("press 1", "release 3"), as the user's mouse would.
  void Pointer(const std::string& action) const;

 private:
  std::unique_ptr<TScriptSession> process_;
  bool shown_ = false;
};

// A sway session with the test window in it, which this process has entered (for a suite's
// tests to share).
struct TSwayDesktop {
  TSwayDesktop(const std::string& outputs, bool portal) : Session(outputs, portal), Window(Session) { Session.Enter(); }
  bool Ready() const { return Session.Started() && Window.Shown(); }

  TSwaySession Session;
  TWaylandTestWindow Window;
};

}  // namespace kolbrix::test
