#pragma once

#include <memory>
#include <string>

#include "formats/core/Bitmap.h"
#include "screen/core/ScreenCapture.h"

namespace kolbrix::screen::portal {

// The desktop through the desktop portal (GNOME, KDE Plasma and any desktop with
// xdg-desktop-portal): the portal hands over a picture rather than the screen itself, so the
// screen's rectangle is that of a picture taken when it is first asked for, and the grabs are
// parts of it. The foreground window is whatever the user picks in the desktop's own dialog:
// its rectangle is that of the picture the portal gives. The cursor is the desktop's choice.
class TPortalScreenCapture : public TScreenCapture {
 public:
  TPortalScreenCapture();

  std::string Unavailable() const override { return unavailable_; }
  formats::TRect ScreenRect() override;
  std::optional<formats::TRect> ForegroundWindow(TWindowArea area) override;
  void Grab(const formats::TRect& rect, formats::TBitmap& bitmap) override;
  std::optional<TCursorImage> Cursor() override { return std::nullopt; }

 private:
  void Take(bool interactive);

  std::string unavailable_;
  std::unique_ptr<formats::TBitmap> picture_;
};

}  // namespace kolbrix::screen::portal
