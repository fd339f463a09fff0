/*
 * Opens a desktop session that captures through the portal: null outside Wayland unless forced,
 * otherwise a session whose capture object has first been asked whether it can work.
 */
#include "screen/portal/PortalSession.h"

#include "screen/core/CaptureErrors.h"
#include "screen/core/WaylandSession.h"
#include "screen/portal/PortalScreenCapture.h"

namespace kolbrix::screen::portal {

namespace {

class TPortalSession : public TDesktopSession {
 public:
  TScreenCapture& Capture() override { return capture_; }
  TDesktopShell* Shell() override { return nullptr; }
  const TPortalScreenCapture& Screen() const { return capture_; }

 private:
  TPortalScreenCapture capture_;
};

}  // namespace

std::unique_ptr<TDesktopSession> OpenSession(bool forced) {
  if (!forced && !InWaylandSession()) return nullptr;
  auto session = std::make_unique<TPortalSession>();
  // An empty reason means usable; otherwise the throw also destroys the session just made.
  if (const std::string why = session->Screen().Unavailable(); !why.empty()) throw ENoDesktopToCapture(why);
  return session;
}

}  // namespace kolbrix::screen::portal
