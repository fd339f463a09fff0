#include "screen/wlroots/WlrootsScreenCapture.h"

#include "screen/wlroots/DesktopCopy.h"
#include "screen/wlroots/SwayWindows.h"

namespace kolbrix::screen::wlroots {

using formats::TRect;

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
  if (!unavailable_.empty()) throw EWaylandError(unavailable_);
  return *connection_;
}

TRect TWlrootsScreenCapture::ScreenRect() { return Connection().Desktop(); }

std::optional<TRect> TWlrootsScreenCapture::ForegroundWindow(TWindowArea area) {
  const TRect desktop = Connection().Desktop();
  const std::optional<TRect> window = SwayFocusedWindow(area);
  if (!window) return std::nullopt;
  const TRect clipped = formats::Intersect(*window, desktop);
  return clipped.IsEmpty() ? TRect{} : clipped;
}

void TWlrootsScreenCapture::Grab(const TRect& rect, formats::TBitmap& bitmap) {
  if (rect.IsEmpty()) {
    bitmap.Assign(formats::TBitmap(0, 0, formats::pf24bit));
    return;
  }
  CopyDesktopRect(Connection(), rect, cursor_, bitmap);
}

}  // namespace kolbrix::screen::wlroots
