#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace kolbrix::test {

// A script that sets up a session (a display server, a compositor) around a command, run in the
// background for one test suite: the script's command prints some lines, then lives until this
// object goes, and the script then stops what it started. Should the test program die, the
// session stops with it.
class TScriptSession {
 public:
  // Runs script with the shell command command, this process's environment without the
  // variables starting with dropPrefix, plus settings ("NAME=value"); reads lines lines of its
  // output.
  TScriptSession(const std::string& script, const std::string& command, const std::string& dropPrefix,
                 const std::vector<std::string>& settings, int lines);
  ~TScriptSession();
  TScriptSession(const TScriptSession&) = delete;
  TScriptSession& operator=(const TScriptSession&) = delete;

  // Writes text to the command's standard input.
  void Send(const std::string& text) const;
  // The lines read, fewer when the script failed.
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  pid_t script_ = -1;
  int control_ = -1;  // closing it stops the session
  std::vector<std::string> lines_;
};

}  // namespace kolbrix::test
