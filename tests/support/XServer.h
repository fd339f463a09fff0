#pragma once

#include <memory>
#include <string>

#include "support/ScriptSession.h"

namespace kolbrix::test {

// A private X server (Xvfb) for one test suite, with or without the openbox window manager,
// started by tests/app/run-under-xvfb.sh and stopped when the object goes. Should the test
// program die, the server stops with it.
class TXServer {
 public:
  // screens as Xvfb takes them ("-screen 0 1024x768x16"); empty for the script's default.
  explicit TXServer(const std::string& screens = "", bool windowManager = true);

  // ":N", empty when the server did not start.
  const std::string& Display() const { return display_; }
  // Runs a shell command with DISPLAY set to this server; returns its exit status.
  int Run(const std::string& command) const;
  std::string Output(const std::string& command) const;

 private:
  std::unique_ptr<TScriptSession> session_;
  std::string display_;
};

}  // namespace kolbrix::test
