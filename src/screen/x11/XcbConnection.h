#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "formats/core/Exceptions.h"
#include "screen/core/CaptureErrors.h"

namespace kolbrix::screen::x11 {

// An error of the X11 display or of a request made to it.
class EX11Error : public formats::Exception {
 public:
  using Exception::Exception;
};

// A reply of the X server, freed with the C library as xcb asks.
struct TFreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using TReply = std::unique_ptr<T, TFreeReply>;

// One connection to an X11 display and its first screen, with the atoms it has asked for.
class TXcbConnection {
 public:
  // Connects to the display named, or to the one DISPLAY names; ENoDesktopToCapture when none
  // answers.
  explicit TXcbConnection(const char* displayName = nullptr);
  ~TXcbConnection();
  TXcbConnection(const TXcbConnection&) = delete;
  TXcbConnection& operator=(const TXcbConnection&) = delete;

  xcb_connection_t* Get() const { return connection_; }
  const xcb_setup_t& Setup() const { return *xcb_get_setup(connection_); }
  const xcb_screen_t& Screen() const { return *screen_; }
  xcb_window_t Root() const { return screen_->root; }

  // The atom of a name, asked of the server once.
  xcb_atom_t Atom(const std::string& name);
  // Raises EX11Error when the connection to the server is lost.
  void Check() const;
  // Sends what is queued and waits until the server has handled it.
  void Sync();

  // A property of 32-bit items (windows, cardinals, atoms) of the given type; empty when the
  // window lacks it or it has another type.
  std::vector<uint32_t> Property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t maxItems = 1024);

  // Raises EX11Error for the error a checked request or a reply brought, naming the request.
  static void ThrowIfError(xcb_generic_error_t* error, const char* request);

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  std::map<std::string, xcb_atom_t> atoms_;
};

}  // namespace kolbrix::screen::x11
