/*
 * Opens a session only when its screen can be captured: building it connects to the compositor at
 * once, and a reason the capture gives for not working is raised as ENoDesktopToCapture.
 */
#include "screen/wlroots/WlrootsSession.h"

#include "screen/core/CaptureErrors.h"
#include "screen/core/WaylandSession.h"
#include "screen/wlroots/WlrootsScreenCapture.h"

namespace kolbrix::screen::wlroots {

namespace {

class TWlrootsSession : public TDesktopSession {
 public:
  TScreenCapture& Capture() override { return capture_; }
  TDesktopShell* Shell() override { return nullptr; }
  const TWlrootsScreenCapture& Screen() const { return capture_; }

 private:
  TWlrootsScreenCapture capture_;
};

}  // namespace

std::unique_ptr<TDesktopSession> OpenSession(bool forced) {
  if (!forced && !InWaylandSession()) return nullptr;
  auto session = std::make_unique<TWlrootsSession>();
  // The capture's constructor keeps an EWaylandError as text, so it has to be asked here.
  if (const std::string why = session->Screen().Unavailable(); !why.empty()) throw ENoDesktopToCapture(why);
  return session;
}

}  // namespace kolbrix::screen::wlroots
