/*
 * Puts coloured windows and cursors on an X server and asks it about windows, over a connection
 * the caller owns. The window's constructor creates it, sets its properties and returns only once
 * the server reports it mapped. Mapping and activation can depend on the window manager, another
 * client, so both are polled with WaitUntil. The connection is held by reference and must outlive
 * the window, whose destructor still uses it.
 */
#include "support/XTestWindow.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kolbrix::test {

using screen::x11::TReply;
using screen::x11::TXcbConnection;

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last sleep. The steady clock keeps the limit independent of changes to the
// system time.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool IsMapped(TXcbConnection& connection, xcb_window_t window) {
  TReply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection.Get(), xcb_get_window_attributes(connection.Get(), window), nullptr));
  return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

TTestWindow::TTestWindow(TXcbConnection& connection, const formats::TRect& rect, uint32_t pixel,
                         const std::string& type)
    : connection_(connection), window_(xcb_generate_id(connection.Get())) {
  xcb_connection_t* c = connection.Get();
  const uint32_t values[] = {pixel};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, connection.Root(), static_cast<int16_t>(rect.Left),
                    static_cast<int16_t>(rect.Top), static_cast<uint16_t>(rect.Width()),
                    static_cast<uint16_t>(rect.Height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                    XCB_CW_BACK_PIXEL, values);
  // The place and size are the user's, so that the window manager keeps them.
  uint32_t hints[18] = {1 | 2, static_cast<uint32_t>(rect.Left), static_cast<uint32_t>(rect.Top),
                        static_cast<uint32_t>(rect.Width()), static_cast<uint32_t>(rect.Height())};
  // The flags 1 | 2 declare only the position and size fields valid; the rest of the 18 words stay
  // zero.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                      hints);
  const std::string title = "kolbrix test window";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(title.size()), title.data());
  if (!type.empty()) {
    const xcb_atom_t atom = connection.Atom(type);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, connection.Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &atom);
  }
  // A window manager that is still starting may drop the request: it is asked again.
  for (int attempt = 0; attempt < 40 && !IsMapped(connection_, window_); ++attempt) {
    // Up to 40 rounds of 500 ms give a slow window manager about 20 seconds. Mapping a window that
    // is already mapped has no effect.
    xcb_map_window(c, window_);
    xcb_flush(c);
    WaitUntil([&] { return IsMapped(connection_, window_); }, 500);
  }
  if (!IsMapped(connection_, window_)) throw std::runtime_error("the test window does not show");
  connection.Sync();
}

TTestWindow::~TTestWindow() {
  xcb_destroy_window(connection_.Get(), window_);
  connection_.Sync();
}

// Succeeds only when the root's _NET_ACTIVE_WINDOW property names this window; where nothing sets
// that property the answer is false after WaitUntil's default 5 seconds.
bool TTestWindow::Activate() {
  xcb_connection_t* c = connection_.Get();
  const xcb_atom_t active = connection_.Atom("_NET_ACTIVE_WINDOW");
  // An X event is 32 bytes long; zeroing them leaves the fields not set below at 0.
  char buffer[32] = {};
  auto* message = reinterpret_cast<xcb_client_message_event_t*>(buffer);
  message->response_type = XCB_CLIENT_MESSAGE;
  message->format = 32;
  message->window = window_;
  message->type = active;
  message->data.data32[0] = 2;  // asked by a pager: honoured at once
  // Sent to the root with these masks, the message reaches the client that manages its children,
  // the window manager.
  xcb_send_event(c, 0, connection_.Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 buffer);
  xcb_flush(c);
  return WaitUntil([&] {
    const std::vector<uint32_t> now = connection_.Property32(connection_.Root(), active, XCB_ATOM_WINDOW, 1);
    return !now.empty() && now[0] == window_;
  });
}

void TTestWindow::SetCursor(xcb_cursor_t cursor) {
  xcb_change_window_attributes(connection_.Get(), window_, XCB_CW_CURSOR, &cursor);
  connection_.Sync();
}

xcb_cursor_t MakeSquareCursor(TXcbConnection& connection, int size, int hotX, int hotY, uint8_t red, uint8_t green,
                              uint8_t blue, bool blank) {
  xcb_connection_t* c = connection.Get();
  const xcb_pixmap_t source = xcb_generate_id(c), mask = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, source, connection.Root(), static_cast<uint16_t>(size), static_cast<uint16_t>(size));
  xcb_create_pixmap(c, 1, mask, connection.Root(), static_cast<uint16_t>(size), static_cast<uint16_t>(size));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const uint32_t foreground[] = {1};
  xcb_create_gc(c, gc, source, XCB_GC_FOREGROUND, foreground);
  const xcb_rectangle_t all = {0, 0, static_cast<uint16_t>(size), static_cast<uint16_t>(size)};
  xcb_poly_fill_rectangle(c, source, gc, 1, &all);
  const uint32_t maskForeground[] = {blank ? 0u : 1u};
  // Only pixels whose mask bit is 1 are drawn: with 0 the whole cursor is transparent, whatever
  // its colour.
  xcb_change_gc(c, gc, XCB_GC_FOREGROUND, maskForeground);
  xcb_poly_fill_rectangle(c, mask, gc, 1, &all);
  const xcb_cursor_t cursor = xcb_generate_id(c);
  // Times 257 stretches 8 bits to the 16 of X colours: 255 * 257 = 65535. The black background
  // never shows, as each source bit is 1.
  xcb_create_cursor(c, cursor, source, mask, static_cast<uint16_t>(red * 257), static_cast<uint16_t>(green * 257),
                    static_cast<uint16_t>(blue * 257), 0, 0, 0, static_cast<uint16_t>(hotX),
                    static_cast<uint16_t>(hotY));
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, source);
  xcb_free_pixmap(c, mask);
  connection.Sync();
  return cursor;
}

formats::TRect TopLevelRect(TXcbConnection& connection, xcb_window_t client) {
  xcb_connection_t* c = connection.Get();
  xcb_window_t window = client;
  // Climbs to the window directly under the root, since a window manager may nest the client in
  // several windows.
  for (;;) {
    TReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree || tree->parent == connection.Root()) break;
    window = tree->parent;
  }
  TReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  // X sizes leave the border out, while x and y give its outer corner: width 100 with a border of
  // 1 covers 102.
  const int border = geometry->border_width;
  return formats::Bounds(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
}

}  // namespace kolbrix::test
