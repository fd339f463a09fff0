#include "screen/x11/DesktopDisplay.h"

#include <memory>

#include "screen/x11/X11ScreenCapture.h"

namespace kolbrix::screen::x11 {

namespace {

// The screen of a session without X11: every use says why there is nothing to capture.
class TNoScreenCapture : public TScreenCapture {
 public:
  explicit TNoScreenCapture(std::string reason) : reason_(std::move(reason)) {}
  std::string Unavailable() const override { return reason_; }
  formats::TRect ScreenRect() override { throw ENoX11Session(reason_); }
  std::optional<formats::TRect> ForegroundWindow(TWindowArea) override { throw ENoX11Session(reason_); }
  void Grab(const formats::TRect&, formats::TBitmap&) override { throw ENoX11Session(reason_); }
  std::optional<TCursorImage> Cursor() override { throw ENoX11Session(reason_); }

 private:
  std::string reason_;
};

struct TDesktop {
  // The screen is built on a reference to the connection, so the connection is declared first and
  // destroyed last. Being on the heap, it also keeps its address when the struct is moved.
  std::unique_ptr<TXcbConnection> Connection;
  std::unique_ptr<TScreenCapture> Screen;
};

TDesktop& Desktop() {
  static TDesktop desktop = [] {
    TDesktop made;
    try {
      made.Connection = std::make_unique<TXcbConnection>();
      made.Screen = std::make_unique<TX11ScreenCapture>(*made.Connection);
    } catch (const EX11Error& error) {
      made.Screen = std::make_unique<TNoScreenCapture>(error.Message());
    }
    return made;
  }();
  return desktop;
}

}  // namespace

TXcbConnection* DesktopConnection() { return Desktop().Connection.get(); }

TScreenCapture& DesktopScreen() { return *Desktop().Screen; }

}  // namespace kolbrix::screen::x11
