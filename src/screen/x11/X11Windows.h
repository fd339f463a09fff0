#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/core/Graphic.h"
#include "screen/x11/XcbConnection.h"

namespace kolbrix::screen::x11 {

// The top-level windows of an X11 desktop as the window manager (EWMH) describes them.
class TX11Windows {
 public:
  explicit TX11Windows(TXcbConnection& connection) : connection_(connection) {}

  // The client window in the foreground: the window manager's active window, else the one that
  // has the input focus; none when neither names a window.
  std::optional<xcb_window_t> ForegroundClient();
  // A client's rectangle in screen coordinates with the frame the window manager draws around
  // it, and without.
  formats::TRect FrameRect(xcb_window_t client);
  formats::TRect ClientRect(xcb_window_t client);

  // The client windows whose _NET_WM_WINDOW_TYPE includes the type ("_NET_WM_WINDOW_TYPE_DOCK"),
  // shown or hidden.
  std::vector<xcb_window_t> WindowsOfType(const std::string& type);
  bool IsShown(xcb_window_t window);
  // Maps the window, through the window manager, or unmaps it, which withdraws it.
  void Show(xcb_window_t window, bool show);

 private:
  // The ancestor of a window that is a child of the root window: the frame of a client of a
  // reparenting window manager, else the window itself.
  xcb_window_t TopLevel(xcb_window_t window);
  // The window among a window and its ancestors that carries WM_STATE, which the window manager
  // puts on the clients it manages; none when there is none.
  std::optional<xcb_window_t> ManagedClient(xcb_window_t window);
  std::optional<xcb_window_t> Parent(xcb_window_t window);
  TReply<xcb_get_window_attributes_reply_t> Attributes(xcb_window_t window);
  // The inside of a window (without its border) in screen coordinates, and its border's width;
  // none when the window is gone.
  std::optional<formats::TRect> InsideRect(xcb_window_t window, int* border = nullptr);

  TXcbConnection& connection_;
};

}  // namespace kolbrix::screen::x11
