#include "support/WaylandTestWindow.h"

#include <chrono>
#include <thread>
#include <vector>

namespace kolbrix::test {

TWaylandTestWindow::TWaylandTestWindow(const TSwaySession& session, const std::string& options) {
  // The program reads its standard input until this object closes it.
  process_ =
      std::make_unique<TScriptSession>("/usr/bin/env", KOLBRIX_WAYLAND_TEST_WINDOW " " + options, "WAYLAND_",
                                       std::vector<std::string>{"WAYLAND_DISPLAY=" + session.WaylandDisplay()}, 1);
  if (process_->Lines().empty() || !process_->Lines()[0].starts_with("ready ")) return;
  // sway gives the window its title bar just after it first shows: wait for it in the tree, then
  // for the repaint that draws it.
  for (int tries = 0; tries < 100 && !shown_; ++tries) {
    const auto rects = session.FocusedWindow();
    shown_ = rects && rects->Frame.Height() > rects->Client.Height();
    if (!shown_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void TWaylandTestWindow::Pointer(const std::string& action) const {
  process_->Send(action + "\n");
  // Handled by the test window and passed on by the compositor before the next step.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace kolbrix::test
