/*
 * Finds windows on an X11 display and shows, hides and measures them. The foreground window comes
 * from the window manager's property or, failing that, from the input focus, by climbing the
 * window tree to a managed window or a top-level one. Rectangles are in root coordinates. Windows
 * can vanish between two requests, so most lookups treat a missing reply as an ordinary result,
 * while the rectangles of the foreground window raise an error.
 */
#include "screen/x11/X11Windows.h"
#include "formats/core/Translation.h"

#include <algorithm>
#include <set>

namespace kolbrix::screen::x11 {

using formats::TRect;

std::optional<xcb_window_t> TX11Windows::Parent(xcb_window_t window) {
  TReply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection_.Get(), xcb_query_tree(connection_.Get(), window), nullptr));
  if (!tree) return std::nullopt;
  return tree->parent;
}

// Climbs until the parent is the root; under a window manager that wraps its clients, this ends at
// the frame, not at the client. If a query fails on the way, the last window reached is returned.
xcb_window_t TX11Windows::TopLevel(xcb_window_t window) {
  for (;;) {
    const std::optional<xcb_window_t> parent = Parent(window);
    if (!parent || *parent == connection_.Root() || *parent == XCB_NONE) return window;
    window = *parent;
  }
}

// The focus may be on a child deep inside an application, so the search goes upwards until a
// window carries WM_STATE, the property window managers put on the clients they manage.
std::optional<xcb_window_t> TX11Windows::ManagedClient(xcb_window_t window) {
  const xcb_atom_t wmState = connection_.Atom("WM_STATE");
  while (window != XCB_NONE && window != connection_.Root()) {
    if (!connection_.Property32(window, wmState, wmState, 2).empty()) return window;
    const std::optional<xcb_window_t> parent = Parent(window);
    if (!parent) break;
    window = *parent;
  }
  return std::nullopt;
}

std::optional<TRect> TX11Windows::InsideRect(xcb_window_t window, int* border) {
  xcb_connection_t* c = connection_.Get();
  const auto geometryCookie = xcb_get_geometry(c, window);
  // The geometry reply gives a position relative to the parent, so the inside corner 0, 0 is
  // translated to the root instead. The resulting rectangle leaves out the window's border, whose
  // width is handed over separately.
  const auto originCookie = xcb_translate_coordinates(c, window, connection_.Root(), 0, 0);
  TReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
  TReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, originCookie, nullptr));
  if (!geometry || !origin) return std::nullopt;
  if (border) *border = geometry->border_width;
  return formats::Bounds(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

std::optional<xcb_window_t> TX11Windows::ForegroundClient() {
  const xcb_window_t root = connection_.Root();
  const std::vector<uint32_t> active =
      connection_.Property32(root, connection_.Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
  // The property may still name a window that has been closed or unmapped, so it counts only while
  // that window is shown.
  if (!active.empty() && active[0] != XCB_NONE && IsShown(active[0])) return active[0];
  TReply<xcb_get_input_focus_reply_t> focus(
      xcb_get_input_focus_reply(connection_.Get(), xcb_get_input_focus(connection_.Get()), nullptr));
  // None and PointerRoot are special values of the focus, not windows, and must not reach the tree
  // queries below.
  if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == root)
    return std::nullopt;
  if (const std::optional<xcb_window_t> managed = ManagedClient(focus->focus))
    return IsShown(*managed) ? managed : std::nullopt;
  // Without a window manager; a window that bypasses it (a menu, a window manager's own
  // focus holder) is not an application's window.
  const xcb_window_t top = TopLevel(focus->focus);
  const TReply<xcb_get_window_attributes_reply_t> attributes = Attributes(top);
  if (!attributes || attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
    return std::nullopt;
  return top;
}

TRect TX11Windows::ClientRect(xcb_window_t client) {
  const std::optional<TRect> inside = InsideRect(client);
  if (!inside) throw EX11Error(formats::Tr("The window in the foreground has gone"));
  return *inside;
}

TRect TX11Windows::FrameRect(xcb_window_t client) {
  // The extents the window manager announces are the frame as drawn; a frame window may also
  // hold invisible borders for resizing.
  const std::vector<uint32_t> extents =
      connection_.Property32(client, connection_.Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
  if (extents.size() == 4) {
    const TRect inside = ClientRect(client);
    // The four extents come in the order left, right, top, bottom. With extents 4, 4, 24, 4, an
    // inside of 100, 100 to 500, 400 becomes 96, 76 to 504, 404.
    return formats::Rect(inside.Left - static_cast<int>(extents[0]), inside.Top - static_cast<int>(extents[2]),
                         inside.Right + static_cast<int>(extents[1]), inside.Bottom + static_cast<int>(extents[3]));
  }
  int border = 0;
  // Without announced extents the outermost window serves as the frame. X leaves the border out of
  // a window's size, so it is added on all four sides.
  const std::optional<TRect> frame = InsideRect(TopLevel(client), &border);
  if (!frame) throw EX11Error(formats::Tr("The window in the foreground has gone"));
  return formats::Rect(frame->Left - border, frame->Top - border, frame->Right + border, frame->Bottom + border);
}

std::vector<xcb_window_t> TX11Windows::WindowsOfType(const std::string& type) {
  xcb_connection_t* c = connection_.Get();
  const xcb_window_t root = connection_.Root();
  // Managed windows are listed by the window manager; a hidden one is withdrawn and back among
  // the root's children.
  std::vector<uint32_t> listed =
      connection_.Property32(root, connection_.Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 65536);
  // A client without a frame is both in the window manager's list and a child of the root; the set
  // keeps it from being found twice.
  std::set<xcb_window_t> candidates(listed.begin(), listed.end());
  TReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    candidates.insert(children, children + xcb_query_tree_children_length(tree.get()));
  }
  const xcb_atom_t windowType = connection_.Atom("_NET_WM_WINDOW_TYPE");
  const xcb_atom_t wanted = connection_.Atom(type);
  // One round trip for all of them.
  std::vector<std::pair<xcb_window_t, xcb_get_property_cookie_t>> cookies;
  for (xcb_window_t window : candidates)
    cookies.emplace_back(window, xcb_get_property(c, 0, window, windowType, XCB_ATOM_ATOM, 0, 32));
  std::vector<xcb_window_t> found;
  for (const auto& [window, cookie] : cookies) {
    TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    // A window that has gone gives no reply, and one without the property gives format 0; both are
    // passed over.
    if (!reply || reply->format != 32) continue;
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an atom takes four. A window may name several types in order of
    // preference, and a match with any of them counts.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    if (std::find(types, types + count, wanted) != types + count) found.push_back(window);
  }
  return found;
}

TReply<xcb_get_window_attributes_reply_t> TX11Windows::Attributes(xcb_window_t window) {
  return TReply<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes_reply(
      connection_.Get(), xcb_get_window_attributes(connection_.Get(), window), nullptr));
}

// A mapped window counts as shown even if an ancestor is unmapped and it cannot be seen;
// ForegroundClient asks for the stricter viewable state when it falls back to a top-level window.
bool TX11Windows::IsShown(xcb_window_t window) {
  const TReply<xcb_get_window_attributes_reply_t> attributes = Attributes(window);
  return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

void TX11Windows::Show(xcb_window_t window, bool show) {
  xcb_connection_t* c = connection_.Get();
  if (show) {
    xcb_map_window(c, window);
  } else {
    xcb_unmap_window(c, window);
    // As a client withdraws its own window: the window manager also hears of it when the window
    // was already unmapped (iconified).
    // Events travel as 32 bytes.
    char buffer[32] = {};
    // The event structure is shorter than the 32 bytes that xcb_send_event reads, hence the larger
    // buffer, zeroed so that no stray bytes are sent.
    auto* event = reinterpret_cast<xcb_unmap_notify_event_t*>(buffer);
    event->response_type = XCB_UNMAP_NOTIFY;
    event->event = connection_.Root();
    event->window = window;
    // Sent to the root with the substructure masks, the event reaches the clients that selected
    // them there, as a window manager does.
    xcb_send_event(c, 0, connection_.Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   buffer);
  }
  // No reply is awaited here, so without the flush the requests could stay in xcb's output buffer.
  xcb_flush(c);
}

}  // namespace kolbrix::screen::x11
