/*
 * Starts a script program that runs a command in a shell, and keeps the session alive through a
 * pipe to its input. The constructor blocks until the wanted number of output lines has come or
 * the output ends. Send then writes into the pipe, and the destructor closes it and waits for the
 * exit.
 */
#include "support/ScriptSession.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace kolbrix::test {

namespace {

std::vector<std::string> Environment(const std::string& dropPrefix, const std::vector<std::string>& settings) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string setting = *entry;
    if (!setting.starts_with(dropPrefix)) environment.push_back(setting);
  }
  environment.insert(environment.end(), settings.begin(), settings.end());
  return environment;
}

}  // namespace

TScriptSession::TScriptSession(const std::string& script, const std::string& command, const std::string& dropPrefix,
                               const std::vector<std::string>& settings, int lines) {
  int input[2], output[2];
  // Not inherited: the session stops when this process closes its end, whatever else it starts.
  if (pipe2(input, O_CLOEXEC) != 0) return;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return;
  }
  // The pointers in environment refer into these strings, so they must stay alive and unmoved
  // until the spawn.
  std::vector<std::string> settingsKept = Environment(dropPrefix, settings);
  std::vector<char*> environment;
  for (std::string& setting : settingsKept) environment.push_back(setting.data());
  environment.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  // After the command, cat reads until its input ends, which keeps the shell running.
  std::string path = script, shell = "/bin/sh", flag = "-c", body = command + "; exec cat >/dev/null";
  char* arguments[] = {path.data(), shell.data(), flag.data(), body.data(), nullptr};
  if (posix_spawn(&script_, arguments[0], &actions, nullptr, arguments, environment.data()) != 0) script_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  // While this process held a write end, fgets could never see the end of the output.
  close(output[1]);
  control_ = input[1];

  FILE* text = fdopen(output[0], "r");
  char line[4096] = {};
  // The count is tested before fgets, which would otherwise block for a line nobody asked for.
  while (script_ > 0 && text && static_cast<int>(lines_.size()) < lines && std::fgets(line, sizeof line, text)) {
    std::string read = line;
    while (!read.empty() && (read.back() == '\n' || read.back() == '\r')) read.pop_back();
    lines_.push_back(read);
  }
  if (text)
    std::fclose(text);
  else
    close(output[0]);
}

void TScriptSession::Send(const std::string& text) const {
  for (size_t sent = 0; control_ >= 0 && sent < text.size();) {
    // write may take only part of the text, so the loop resumes after it.
    const ssize_t written = write(control_, text.data() + sent, text.size() - sent);
    if (written <= 0) return;
    sent += static_cast<size_t>(written);
  }
}

TScriptSession::~TScriptSession() {
  // Closing must come first: waiting with the pipe open could last forever.
  if (control_ >= 0) close(control_);
  if (script_ > 0) waitpid(script_, nullptr, 0);
}

}  // namespace kolbrix::test
