#pragma once

#include <functional>
#include <string>

#include <xcb/xcb.h>

#include "formats/core/Graphic.h"
#include "screen/x11/XcbConnection.h"

namespace kolbrix::test {

// A window of one colour that a test puts on an X server, destroyed with the object.
class TTestWindow {
 public:
  // At rect in screen coordinates (the window manager is asked for that place), filled with the
  // pixel value (0xRRGGBB on a 24-bit screen); type is an EWMH window type such as
  // "_NET_WM_WINDOW_TYPE_DOCK", or none. Waits until it shows.
  TTestWindow(screen::x11::TXcbConnection& connection, const formats::TRect& rect, uint32_t pixel,
              const std::string& type = "");
  ~TTestWindow();
  TTestWindow(const TTestWindow&) = delete;
  TTestWindow& operator=(const TTestWindow&) = delete;

  xcb_window_t Id() const { return window_; }
  // Asks the window manager to make it the active window and waits until it is.
  bool Activate();
  void SetCursor(xcb_cursor_t cursor);

 private:
  screen::x11::TXcbConnection& connection_;
  xcb_window_t window_;
};

// Waits up to timeoutMs for condition, polling.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Whether the window is mapped (viewable or unviewable).
bool IsMapped(screen::x11::TXcbConnection& connection, xcb_window_t window);
// A cursor of size x size pixels of one colour (8-bit red, green, blue) with its hotspot at
// (hotX, hotY); a blank cursor, which shows nothing, when blank.
xcb_cursor_t MakeSquareCursor(screen::x11::TXcbConnection& connection, int size, int hotX, int hotY, uint8_t red,
                              uint8_t green, uint8_t blue, bool blank = false);
// The outer rectangle of the window that holds a client: its frame, or itself without one.
formats::TRect TopLevelRect(screen::x11::TXcbConnection& connection, xcb_window_t client);

}  // namespace kolbrix::test
