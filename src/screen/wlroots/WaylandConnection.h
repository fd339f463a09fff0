#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/core/Exceptions.h"
#include "formats/core/Graphic.h"

struct wl_display;
struct wl_registry;
struct wl_output;
struct wl_shm;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_screencopy_manager_v1;

namespace kolbrix::screen::wlroots {

// What goes wrong between this program and the Wayland compositor.
class EWaylandError : public formats::Exception {
 public:
  using formats::Exception::Exception;
};

// One monitor of the desktop: where it lies in the compositor's logical coordinates (which the
// windows use) and its name ("HEADLESS-1", "DP-1").
struct TWaylandOutput {
  wl_output* Output = nullptr;
  zxdg_output_v1* XdgOutput = nullptr;
  std::string Name;
  formats::TRect Logical;
  // How the compositor turns the output's buffers to show them (wl_output.transform): frames
  // arrive unturned.
  int32_t Transform = 0;
  // The size of its current mode in real pixels, before the transform turns it.
  int32_t ModeWidth = 0, ModeHeight = 0;

  // Its real pixels per logical unit (1.5 for a monitor of 1920 pixels shown 1280 wide); 1 until
  // the compositor told its mode.
  double PixelScale() const;
};

// A connection to the Wayland compositor of this session with what screen copy needs: shared
// memory, the outputs with their logical places (xdg-output) and wlroots' screen copy manager.
class TWaylandConnection {
 public:
  // Connects to the compositor WAYLAND_DISPLAY names; raises EWaylandError when there is none.
  TWaylandConnection();
  ~TWaylandConnection();
  TWaylandConnection(const TWaylandConnection&) = delete;
  TWaylandConnection& operator=(const TWaylandConnection&) = delete;

  // Why this compositor cannot copy its screen (no screen copy, no xdg-output, no output);
  // empty when it can.
  std::string Unavailable() const;
  wl_display* Display() const { return display_; }
  wl_shm* Shm() const { return shm_; }
  zwlr_screencopy_manager_v1* Screencopy() const { return screencopy_; }
  const std::vector<TWaylandOutput>& Outputs() const { return outputs_; }
  // The rectangle around every output, in logical coordinates.
  formats::TRect Desktop() const;
  // The pixel scale of the densest output that rect (logical) meets; 1 when it meets none.
  double PixelScale(const formats::TRect& rect) const;

  // Sends what is queued and handles the compositor's events until done() holds; raises
  // EWaylandError when the compositor goes away or takes longer than timeoutMs.
  void DispatchUntil(const std::function<bool()>& done, int timeoutMs);

  // The registry's announcement of one global: binds those named above.
  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);

 private:
  void LearnOutputPlaces();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
  zxdg_output_manager_v1* xdgOutputs_ = nullptr;
  zwlr_screencopy_manager_v1* screencopy_ = nullptr;
  std::vector<TWaylandOutput> outputs_;
  // Once the outputs are known their listeners point into outputs_, which must not move: an
  // output plugged in later is left for the next connection.
  bool settled_ = false;
};

}  // namespace kolbrix::screen::wlroots
