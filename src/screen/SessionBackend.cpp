#include "screen/SessionBackend.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "formats/core/Translation.h"
#include "screen/core/CaptureErrors.h"
#include "screen/core/DesktopSession.h"
#include "screen/core/WaylandSession.h"
#include "screen/portal/PortalSession.h"
#include "screen/wlroots/WlrootsSession.h"
#include "screen/x11/X11Session.h"

namespace kolbrix::screen {

namespace {

struct TBackend {
  const char* Name;  // as KOLBRIX_CAPTURE names it
  // The session over this backend; none when the program does not run in a session of its
  // kind, unless forced. Raises an Exception that says why when the session is of its kind but
  // out of reach.
  std::unique_ptr<TDesktopSession> (*Open)(bool forced);
  // Whether its reasons are parts of the one Wayland message (kNotPossible).
  bool Wayland;
};

// The backends, the one preferred first: the first that serves the session is taken. Under
// Wayland, the compositor's own screen copy, else the desktop portal; X11 elsewhere.
const TBackend kBackends[] = {
    {"wlroots", wlroots::OpenSession, true},
    {"portal", portal::OpenSession, true},
    {"x11", x11::OpenSession, false},
};

// The screen of a session without a backend: every use says why there is nothing to capture.
class TUnavailableCapture : public TScreenCapture {
 public:
  explicit TUnavailableCapture(std::string reason) : reason_(std::move(reason)) {}
  std::string Unavailable() const override { return reason_; }
  formats::TRect ScreenRect() override { throw ENoDesktopToCapture(reason_); }
  std::optional<formats::TRect> ForegroundWindow(TWindowArea) override { throw ENoDesktopToCapture(reason_); }
  void Grab(const formats::TRect&, formats::TBitmap&) override { throw ENoDesktopToCapture(reason_); }
  std::optional<TCursorImage> Cursor() override { throw ENoDesktopToCapture(reason_); }

 private:
  std::string reason_;
};

struct TOpenedSession {
  std::unique_ptr<TDesktopSession> Desktop;
  std::string Reason;  // why there is none
};

TOpenedSession OpenThrough(const TBackend& backend, bool forced) {
  try {
    if (std::unique_ptr<TDesktopSession> desktop = backend.Open(forced)) return {std::move(desktop), {}};
  } catch (const formats::Exception& error) {
    return {nullptr, backend.Wayland && forced
                         ? formats::FormatText(formats::Tr("Screen capture is not possible in this session: %s."),
                                               error.Message().c_str())
                         : error.Message()};
  }
  if (!forced) return {};
  return {nullptr,
          formats::FormatText(formats::Tr("Screen capture through '%s' (KOLBRIX_CAPTURE) does not serve this session."),
                              backend.Name)};
}

TOpenedSession OpenNamed(std::string_view name) {
  std::string known;
  for (const TBackend& backend : kBackends) {
    if (backend.Name == name) return OpenThrough(backend, true);
    known += (known.empty() ? "" : ", ") + std::string(backend.Name);
  }
  return {nullptr,
          formats::FormatText(formats::Tr("KOLBRIX_CAPTURE names an unknown screen capture: '%1$s' (known: %2$s)."),
                              std::string(name).c_str(), known.c_str())};
}

// The first backend that serves the session; without one, the first reason a backend gave, or
// under Wayland every backend's reason in one message.
TOpenedSession OpenSession() {
  const char* forced = std::getenv("KOLBRIX_CAPTURE");
  if (forced && *forced) return OpenNamed(forced);
  std::string reason, waylandReasons;
  for (const TBackend& backend : kBackends) {
    TOpenedSession opened = OpenThrough(backend, false);
    if (opened.Desktop) return opened;
    if (backend.Wayland && !opened.Reason.empty())
      waylandReasons += (waylandReasons.empty() ? "" : formats::Tr(", and ")) + opened.Reason;
    else if (reason.empty())
      reason = opened.Reason;
  }
  if (InWaylandSession())
    return {nullptr, formats::FormatText(formats::Tr("Screen capture is not possible in this session: %s."),
                                         waylandReasons.c_str())};
  return {nullptr, reason.empty() ? formats::Tr("Screen capture finds no desktop session.") : reason};
}

struct TSessionBackend {
  TOpenedSession Opened;
  std::unique_ptr<TUnavailableCapture> StandIn;
};

TSessionBackend& Session() {
  static TSessionBackend session = [] {
    TSessionBackend made{OpenSession(), nullptr};
    if (!made.Opened.Desktop) made.StandIn = std::make_unique<TUnavailableCapture>(made.Opened.Reason);
    return made;
  }();
  return session;
}

TScreenCapture* installedCapture = nullptr;
TDesktopShell* installedShell = nullptr;

}  // namespace

TScreenCapture& SessionCapture() {
  if (installedCapture) return *installedCapture;
  TSessionBackend& session = Session();
  return session.Opened.Desktop ? session.Opened.Desktop->Capture() : *session.StandIn;
}

TDesktopShell* SessionShell() {
  if (installedCapture) return installedShell;
  TSessionBackend& session = Session();
  return session.Opened.Desktop ? session.Opened.Desktop->Shell() : nullptr;
}

TInstalledBackend::TInstalledBackend(TScreenCapture& capture, TDesktopShell* shell)
    : previousCapture_(installedCapture), previousShell_(installedShell) {
  installedCapture = &capture;
  installedShell = shell;
}

TInstalledBackend::~TInstalledBackend() {
  installedCapture = previousCapture_;
  installedShell = previousShell_;
}

}  // namespace kolbrix::screen
