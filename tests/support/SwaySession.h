#pragma once

#include <memory>
#include <optional>
#include <string>

#include "formats/core/Graphic.h"

#include "support/ScriptSession.h"
#include "support/TestSupport.h"

namespace kolbrix::test {

// A private headless sway for one test suite, started by tests/screen/run-under-sway.sh and
// stopped when the object goes: by default two outputs, HEADLESS-1 of 1024 x 768 at (0, 0) and
// HEADLESS-2 of 800 x 600 pixels at scale 2 beside it (logical 400 x 300 at (1024, 0)).
class TSwaySession {
 public:
  // outputs as the script takes them ("HEADLESS-1:640x480+0+0@1"), empty for its default;
  // portal also starts PipeWire, xdg-desktop-portal and its wlroots backend on a session bus.
  explicit TSwaySession(const std::string& outputs = "", bool portal = false);
  // The session this process already runs in (under run-under-sway.sh), from its environment.
  struct TCurrent {};
  explicit TSwaySession(TCurrent);

  bool Started() const { return !waylandDisplay_.empty(); }
  const std::string& WaylandDisplay() const { return waylandDisplay_; }
  // Puts this process into the session (WAYLAND_DISPLAY, SWAYSOCK, the bus), for the code under
  // test that reads them.
  void Enter() const;
  // The settings that put a command into this session, for a shell command line:
  // "env -u DISPLAY WAYLAND_DISPLAY=... SWAYSOCK=... XDG_SESSION_TYPE=wayland ...".
  std::string Environment() const;
  int Run(const std::string& command) const;
  std::string Output(const std::string& command) const;
  // The focused window as sway's tree states it, in logical desktop coordinates: with its title
  // bar and border, and its content alone. None when no window has the focus.
  struct TWindowRects {
    formats::TRect Frame, Client;
  };
  std::optional<TWindowRects> FocusedWindow() const;
  // The rectangles of the windows titled title, in the tree's order.
  std::vector<formats::TRect> WindowsTitled(const std::string& title) const;
  // What grim takes with options ("-g 'X,Y WxH'", "-o HEADLESS-1", "-c"); empty when it fails.
  TRgbImage Grim(const std::string& options) const;

 private:
  std::unique_ptr<TScriptSession> session_;
  std::string waylandDisplay_, swaySocket_, bus_, runtimeDir_;
};

// grim's option for a rectangle of the desktop: "-g 'X,Y WxH'".
std::string GrimGeometry(const formats::TRect& rect);

// Every second pixel of every second row: what an output of scale 1 shows of its part of a
// picture at scale 2.
TRgbImage HalfSize(const TRgbImage& image);

}  // namespace kolbrix::test
