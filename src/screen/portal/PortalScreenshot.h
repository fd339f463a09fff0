#pragma once

#include <string>

#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"

namespace kolbrix::screen::portal {

// No desktop portal with a Screenshot interface answers on the session bus.
class EPortalUnavailable : public formats::Exception {
 public:
  using formats::Exception::Exception;
};

// The user cancelled the capture, or the desktop refused it: nothing was taken.
class ECaptureCancelled : public formats::Exception {
 public:
  using formats::Exception::Exception;
};

// Why the desktop portal cannot take screenshots in this session; empty when it can.
std::string PortalUnavailable();

// Asks the desktop portal (org.freedesktop.portal.Screenshot) for a screenshot and reads the
// picture it writes into bitmap (24 bits per pixel), then removes that file when it lies in a
// temporary folder. interactive lets the desktop ask the user what to take (a window, an
// area). Raises EPortalUnavailable, ECaptureCancelled, or formats::Exception when the portal
// does not answer within timeoutMs or its picture cannot be read.
void TakePortalScreenshot(bool interactive, int timeoutMs, formats::TBitmap& bitmap);

}  // namespace kolbrix::screen::portal
