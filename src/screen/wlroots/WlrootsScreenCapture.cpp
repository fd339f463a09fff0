/*
 * Connects once, on construction, and keeps the reason when the desktop cannot be captured. Calls
 * that need the compositor go through Connection(), which raises that reason. Pixels come over
 * this connection through CopyDesktopRect, while the focused window is asked of the compositor's
 * own IPC and then clipped to the desktop.
 */
#include "screen/wlroots/WlrootsScreenCapture.h"

#include <cstdlib>

#include "formats/core/Translation.h"
#include "screen/wlroots/DesktopCopy.h"
#include "screen/wlroots/HyprlandWindows.h"
#include "screen/wlroots/SwayWindows.h"

namespace kolbrix::screen::wlroots {

using formats::TRect;

namespace {

// A variable that is set but empty counts as not set.
bool Named(const char* setting) {
  const char* value = std::getenv(setting);
  return value && *value;
}

// The focused window as the compositor's own IPC tells it: sway's, Hyprland's. river and the
// other wlroots compositors tell no program which window has the focus.
std::optional<TRect> CompositorFocusedWindow(TWindowArea area) {
  if (Named("SWAYSOCK")) return SwayFocusedWindow(area);
  if (Named("HYPRLAND_INSTANCE_SIGNATURE")) return HyprlandActiveWindow(area);
  throw formats::Exception(
      formats::Tr("the active window cannot be found in this session: only sway and Hyprland tell which window has "
                  "the focus, river and the other wlroots compositors tell no program"));
}

}  // namespace

TWlrootsScreenCapture::TWlrootsScreenCapture() {
  try {
    connection_ = std::make_unique<TWaylandConnection>();
    unavailable_ = connection_->Unavailable();
  } catch (const EWaylandError& e) {
    unavailable_ = e.what();
  }
}

TWlrootsScreenCapture::~TWlrootsScreenCapture() = default;

std::string TWlrootsScreenCapture::Unavailable() const { return unavailable_; }

TWaylandConnection& TWlrootsScreenCapture::Connection() {
  // The reason is filled both when connecting failed and when the compositor lacks something, so
  // the pointer is followed only after a full success.
  if (!unavailable_.empty()) throw EWaylandError(unavailable_);
  return *connection_;
}

TRect TWlrootsScreenCapture::ScreenRect() { return Connection().Desktop(); }

std::optional<TRect> TWlrootsScreenCapture::ForegroundWindow(TWindowArea area) {
  // Asked first, so that an unusable connection raises its reason before any IPC is tried.
  const TRect desktop = Connection().Desktop();
  const std::optional<TRect> window = CompositorFocusedWindow(area);
  if (!window) return std::nullopt;
  const TRect clipped = formats::Intersect(*window, desktop);
  // No value means that no window has the focus; a focused window wholly off the desktop gives an
  // empty rectangle instead.
  return clipped.IsEmpty() ? TRect{} : clipped;
}

void TWlrootsScreenCapture::Grab(const TRect& rect, formats::TBitmap& bitmap) {
  if (rect.IsEmpty()) {
    // Nothing to copy needs no connection, so this works even when Unavailable() gives a reason.
    bitmap.Assign(formats::TBitmap(0, 0, formats::pf24bit));
    return;
  }
  CopyDesktopRect(Connection(), rect, cursor_, bitmap);
}

}  // namespace kolbrix::screen::wlroots
