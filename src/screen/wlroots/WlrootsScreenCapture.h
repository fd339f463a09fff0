#pragma once

#include <memory>
#include <string>

#include "screen/core/ScreenCapture.h"
#include "screen/wlroots/WaylandConnection.h"

namespace kolbrix::screen::wlroots {

// The desktop of a wlroots compositor (sway, Hyprland, river, Wayfire...): the outputs' pixels
// through wlroots' screen copy, composed at their logical places; the focused window from
// the compositor's IPC (sway's, Hyprland's). Screen coordinates are the compositor's logical ones; a grab has the
// pixels of the densest output it covers (see CopyDesktopRect). The compositor draws the cursor into the grab itself
// when asked, so Cursor() gives none.
class TWlrootsScreenCapture : public TScreenCapture {
 public:
  // Connects to the compositor WAYLAND_DISPLAY names; Unavailable() says why when it cannot.
  TWlrootsScreenCapture();
  ~TWlrootsScreenCapture() override;

  std::string Unavailable() const override;
  formats::TRect ScreenRect() override;
  std::optional<formats::TRect> ForegroundWindow(TWindowArea area) override;
  void Grab(const formats::TRect& rect, formats::TBitmap& bitmap) override;
  double PixelScale(const formats::TRect& rect) override { return Connection().PixelScale(rect); }
  std::optional<TCursorImage> Cursor() override { return std::nullopt; }

  // Whether the next grabs have the cursor drawn in by the compositor.
  void SetCursorInGrab(bool cursor) override { cursor_ = cursor; }

 private:
  TWaylandConnection& Connection();

  std::unique_ptr<TWaylandConnection> connection_;
  std::string unavailable_;
  bool cursor_ = false;
};

}  // namespace kolbrix::screen::wlroots
