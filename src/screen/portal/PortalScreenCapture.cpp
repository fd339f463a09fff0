/*
 * Serves screen rectangles and grabs from one stored picture that the desktop portal took. Asking
 * for a rectangle takes a new picture and replaces the stored one, and a later grab copies its
 * part from there without asking the portal again. A grab therefore belongs to the rectangle asked
 * for last.
 */
#include "screen/portal/PortalScreenCapture.h"

#include <algorithm>
#include <cstring>

#include "screen/portal/PortalScreenshot.h"

namespace kolbrix::screen::portal {

using formats::TRect;

namespace {

// The whole screen comes at once; a desktop that asks its user first gets the time to.
constexpr int kScreenTimeoutMs = 30'000;
constexpr int kPickTimeoutMs = 300'000;

}  // namespace

TPortalScreenCapture::TPortalScreenCapture() : unavailable_(PortalUnavailable()) {}

void TPortalScreenCapture::Take(bool interactive) {
  if (!unavailable_.empty()) throw EPortalUnavailable(unavailable_);
  // Filled apart from picture_, so a cancelled or failed request leaves the earlier picture in
  // place.
  auto picture = std::make_unique<formats::TBitmap>();
  TakePortalScreenshot(interactive, interactive ? kPickTimeoutMs : kScreenTimeoutMs, *picture);
  picture_ = std::move(picture);
}

TRect TPortalScreenCapture::ScreenRect() {
  Take(false);
  return formats::Bounds(0, 0, picture_->GetWidth(), picture_->GetHeight());
}

std::optional<TRect> TPortalScreenCapture::ForegroundWindow(TWindowArea) {
  // The picture's own corner serves as the origin, not the window's place on the screen.
  Take(true);
  return formats::Bounds(0, 0, picture_->GetWidth(), picture_->GetHeight());
}

void TPortalScreenCapture::Grab(const TRect& rect, formats::TBitmap& bitmap) {
  if (!picture_) Take(false);
  const TRect part = formats::Intersect(rect, formats::Bounds(0, 0, picture_->GetWidth(), picture_->GetHeight()));
  if (part.IsEmpty()) {
    bitmap.Assign(formats::TBitmap(0, 0, formats::pf24bit));
    return;
  }
  formats::TBitmap copy(part.Width(), part.Height(), formats::pf24bit);
  // Three bytes per pixel on both sides, as TakePortalScreenshot delivers 24 bits. Rows are copied
  // one at a time through ScanLine, so row padding does not matter.
  for (int y = 0; y < part.Height(); ++y)
    std::memcpy(copy.ScanLine(y), picture_->ScanLine(part.Top + y) + part.Left * 3,
                static_cast<size_t>(part.Width()) * 3);
  bitmap.Assign(copy);
}

}  // namespace kolbrix::screen::portal
