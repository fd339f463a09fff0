/*
 * Wraps one xcb connection so that callers get owned replies and EX11Error instead of raw pointers
 * and error codes. Replies are held in TReply or freed on the spot. Errors are handled in a fixed
 * order: first the error the server sent, then the state of the connection, then the reply itself.
 * The atom cache has no lock of its own.
 */
#include "screen/x11/XcbConnection.h"
#include "formats/core/Translation.h"

namespace kolbrix::screen::x11 {

namespace {}  // namespace

TXcbConnection::TXcbConnection(const char* displayName) {
  const char* display = displayName ? displayName : std::getenv("DISPLAY");
  if (!display || !*display)
    throw ENoDesktopToCapture(formats::Tr("Screen capture needs an X11 session: no X11 display is set (DISPLAY)."));
  int screenNumber = 0;
  connection_ = xcb_connect(display, &screenNumber);
  if (xcb_connection_has_error(connection_)) {
    // xcb_connect returns an object even on failure, and the destructor does not run when a
    // constructor throws, so it is released here.
    xcb_disconnect(connection_);
    throw ENoDesktopToCapture(formats::FormatText(
        formats::Tr("Screen capture needs an X11 session: the X11 display '%s' does not answer."), display));
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // Steps to the screen the display string names: ":0.1" sets screenNumber to 1 and takes one
  // step.
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  screen_ = screens.data;
}

TXcbConnection::~TXcbConnection() { xcb_disconnect(connection_); }

void TXcbConnection::ThrowIfError(xcb_generic_error_t* error, const char* request) {
  if (!error) return;
  const int code = error->error_code;
  // The error belongs to this function, so its code is read before the memory goes.
  std::free(error);
  throw EX11Error(
      formats::FormatText(formats::Tr("The X server refused the request %1$s (error %2$d)"), request, code));
}

void TXcbConnection::Check() const {
  if (xcb_connection_has_error(connection_)) throw EX11Error(formats::Tr("The connection to the X11 display is lost"));
}

void TXcbConnection::Sync() {
  // The server answers requests in order, so this reply, itself of no interest, proves that the
  // earlier ones were handled.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  Check();
}

xcb_atom_t TXcbConnection::Atom(const std::string& name) {
  const auto known = atoms_.find(name);
  if (known != atoms_.end()) return known->second;
  xcb_generic_error_t* error = nullptr;
  TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.data()), &error));
  ThrowIfError(error, "InternAtom");
  // A null reply without an error means a broken connection; this throws before reply is
  // dereferenced.
  Check();
  return atoms_[name] = reply->atom;
}

std::vector<uint32_t> TXcbConnection::Property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                                 uint32_t maxItems) {
  TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, type, 0, maxItems), nullptr));
  // A missing property comes back with type None and format 0, and a destroyed window without a
  // reply; both give an empty list.
  if (!reply || reply->type != type || reply->format != 32) return {};
  const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 12 bytes make 3 items.
  return std::vector<uint32_t>(items, items + xcb_get_property_value_length(reply.get()) / 4);
}

}  // namespace kolbrix::screen::x11
