#include "support/XServer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "support/TestSupport.h"

extern char** environ;

namespace kolbrix::test {

TXServer::TXServer(const std::string& screens, bool windowManager) {
  int input[2], output[2];
  // Not inherited: the server stops when this process closes its end, whatever else it starts.
  if (pipe2(input, O_CLOEXEC) != 0) return;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return;
  }
  std::vector<std::string> settings;
  for (char** entry = environ; *entry; ++entry) {
    const std::string setting = *entry;
    if (!setting.starts_with("KOLBRIX_XVFB_")) settings.push_back(setting);
  }
  if (!screens.empty()) settings.push_back("KOLBRIX_XVFB_SCREENS=" + screens);
  if (!windowManager) settings.push_back("KOLBRIX_XVFB_WM=none");
  std::vector<char*> environment;
  for (std::string& setting : settings) environment.push_back(setting.data());
  environment.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  // The command prints the display, then lives until its input closes.
  std::string script = KOLBRIX_XVFB_SCRIPT;
  std::string shell = "/bin/sh", flag = "-c", command = "echo \"$DISPLAY\"; exec cat >/dev/null";
  char* arguments[] = {script.data(), shell.data(), flag.data(), command.data(), nullptr};
  if (posix_spawn(&script_, arguments[0], &actions, nullptr, arguments, environment.data()) != 0) script_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(output[1]);
  control_ = input[1];

  FILE* lines = fdopen(output[0], "r");
  char line[64] = {};
  if (script_ > 0 && lines && std::fgets(line, sizeof line, lines)) {
    display_ = line;
    while (!display_.empty() && (display_.back() == '\n' || display_.back() == '\r')) display_.pop_back();
  }
  if (lines) std::fclose(lines);
}

TXServer::~TXServer() {
  if (control_ >= 0) close(control_);
  if (script_ > 0) waitpid(script_, nullptr, 0);
}

int TXServer::Run(const std::string& command) const { return test::Run("export DISPLAY=" + display_ + "; " + command); }

std::string TXServer::Output(const std::string& command) const {
  return test::Output("export DISPLAY=" + display_ + "; " + command);
}

}  // namespace kolbrix::test
