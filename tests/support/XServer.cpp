/*
 * Starts an X server through a script session that lives as long as the object, takes the display
 * name from the first line the session prints, and exports that name ahead of each command so that
 * it runs against this server.
 */
#include "support/XServer.h"

#include <vector>

#include "support/TestSupport.h"

namespace kolbrix::test {

TXServer::TXServer(const std::string& screens, bool windowManager) {
  std::vector<std::string> settings;
  if (!screens.empty()) settings.push_back("KOLBRIX_XVFB_SCREENS=" + screens);
  if (!windowManager) settings.push_back("KOLBRIX_XVFB_WM=none");
  session_ = std::make_unique<TScriptSession>(KOLBRIX_XVFB_SCRIPT, "echo \"$DISPLAY\"", "KOLBRIX_XVFB_", settings, 1);
  if (!session_->Lines().empty()) display_ = session_->Lines()[0];
}

int TXServer::Run(const std::string& command) const { return test::Run("export DISPLAY=" + display_ + "; " + command); }

std::string TXServer::Output(const std::string& command) const {
  return test::Output("export DISPLAY=" + display_ + "; " + command);
}

}  // namespace kolbrix::test
