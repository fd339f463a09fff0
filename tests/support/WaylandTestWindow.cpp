#include "support/WaylandTestWindow.h"

#include <vector>

namespace kolbrix::test {

TWaylandTestWindow::TWaylandTestWindow(const TSwaySession& session, const std::string& options) {
  // The program reads its standard input until this object closes it.
  process_ =
      std::make_unique<TScriptSession>("/usr/bin/env", KOLBRIX_WAYLAND_TEST_WINDOW " " + options, "WAYLAND_",
                                       std::vector<std::string>{"WAYLAND_DISPLAY=" + session.WaylandDisplay()}, 1);
  shown_ = !process_->Lines().empty() && process_->Lines()[0].starts_with("ready ");
}

}  // namespace kolbrix::test
