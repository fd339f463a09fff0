/*
 * Offers a PNG file as the X11 CLIPBOARD selection from a forked child, because a selection lasts
 * only while its owner is there to answer requests. The parent reads the file, forks and waits on
 * a pipe for one answer: a newline for success or the text of a refusal. The child connects to the
 * display, takes the selection and answers before it enters its event loop, so the parent returns
 * only when the outcome is known. The child ends when another program takes the selection or the
 * connection breaks.
 */
#include "cli/ClipboardOffer.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "formats/core/Translation.h"

namespace kolbrix::cli {

namespace {

using formats::Tr;

struct TClipboardAtoms {
  xcb_atom_t Clipboard, Targets, Png;
};

// Interns the name, creating the atom if the server does not have it yet, and waits for the reply,
// so each call costs a round trip. The reply is allocated with malloc, hence std::free; without a
// reply the result is XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Answers one request for the selection: its targets, or the PNG file when it fits one request.
void Answer(xcb_connection_t* connection, const xcb_selection_request_event_t& request, const TClipboardAtoms& atoms,
            const std::vector<uint8_t>& png) {
  // Old clients may leave the property unset; the convention is then to store the data under the
  // target's own name.
  xcb_atom_t property = request.property == static_cast<xcb_atom_t>(XCB_ATOM_NONE) ? request.target : request.property;
  if (request.target == atoms.Targets) {
    const xcb_atom_t targets[] = {atoms.Targets, atoms.Png};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, targets);
  } else if (request.target == atoms.Png && png.size() + 64 < xcb_get_maximum_request_length(connection) * 4ull) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, atoms.Png, 8,
                        static_cast<uint32_t>(png.size()), png.data());
  } else {
    property = XCB_ATOM_NONE;
  }
  xcb_selection_notify_event_t notify = {};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  // XCB_ATOM_NONE here tells the requestor that it was refused; otherwise it names the property,
  // which was filled before this event goes out because the requestor reads it on arrival.
  notify.property = property;
  xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
  // xcb buffers requests, and the loop in Serve goes back to waiting, so without the flush the
  // answer could stay here.
  xcb_flush(connection);
}

// Takes the selection on a window of its own; returns what kept it, or nothing.
std::string Own(xcb_connection_t* connection, xcb_window_t& window, TClipboardAtoms& atoms) {
  // xcb_connect returns an object even when it fails, so the error has to be asked for.
  if (xcb_connection_has_error(connection)) return Tr("the clipboard needs an X11 display (DISPLAY)");
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    screen->root_visual, 0, nullptr);
  atoms = {Atom(connection, "CLIPBOARD"), Atom(connection, "TARGETS"), Atom(connection, "image/png")};
  xcb_set_selection_owner(connection, window, atoms.Clipboard, XCB_CURRENT_TIME);
  // Setting the owner gives no reply, so success is shown by reading the owner back and comparing
  // it with this window.
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atoms.Clipboard), nullptr),
      &std::free);
  return owner && owner->owner == window ? "" : Tr("another program keeps the clipboard");
}

// The child: owns the selection, tells the parent through the pipe, then serves it.
[[noreturn]] void Serve(int toParent, const std::vector<uint8_t>& png) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  xcb_window_t window = 0;
  TClipboardAtoms atoms{};
  const std::string refusal = Own(connection, window, atoms);
  const std::string answer = refusal.empty() ? "\n" : refusal;
  // The answer goes out before serving starts, as the parent blocks on it. After a refusal there
  // is nothing to serve.
  if (write(toParent, answer.data(), answer.size()) < 0 || !refusal.empty()) _exit(1);
  close(toParent);
  // Nothing waits on the streams of a process that lives on: $(kolbrix-capture ...) returns.
  const int nowhere = open("/dev/null", O_RDWR);
  for (int stream = 0; stream < 3; ++stream) dup2(nowhere, stream);
  // A session of its own detaches the child from the terminal, so closing that does not end the
  // offer.
  setsid();
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    // The top bit marks events sent by another client; it is masked off to leave the plain type.
    // The type is kept because the event is freed before the last test.
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_REQUEST)
      Answer(connection, *reinterpret_cast<xcb_selection_request_event_t*>(event), atoms, png);
    std::free(event);
    if (type == XCB_SELECTION_CLEAR) break;
  }
  // _exit skips the destructors and stdio buffers inherited from the parent, which the parent
  // deals with itself.
  _exit(0);
}

}  // namespace

std::string OfferOnClipboard(const std::string& pngFile) {
  std::ifstream in(pngFile, std::ios::binary);
  // Read whole before the fork: the child serves from memory, so the caller may drop the file once
  // this returns.
  const std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    if (std::getenv("WAYLAND_DISPLAY"))
      return Tr("the clipboard of a Wayland desktop is reached through wl-copy: kolbrix-capture screen - | wl-copy");
    return Tr("the clipboard needs an X11 display (DISPLAY)");
  }
  int channel[2];
  if (pipe(channel) != 0) return std::strerror(errno);
  // Output still buffered would otherwise be copied into the child along with the rest of memory.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return std::strerror(errno);
  if (child == 0) {
    close(channel[0]);
    Serve(channel[1], png);
  }
  // While the parent held this end open, read could not report the end of the pipe if the child
  // died without an answer.
  close(channel[1]);
  char answer[256] = {};
  const ssize_t count = read(channel[0], answer, sizeof answer - 1);
  close(channel[0]);
  if (count <= 0) return Tr("the clipboard's process stopped");
  return answer[0] == '\n' ? "" : std::string(answer, static_cast<size_t>(count));
}

}  // namespace kolbrix::cli
