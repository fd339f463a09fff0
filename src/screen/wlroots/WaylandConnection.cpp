/*
 * Connects to the compositor in two round trips: the first has the registry announce its globals,
 * which OnGlobal binds, and the second brings the events that tell the outputs' names, modes,
 * transforms and logical places. The listener functions write straight into the elements of
 * outputs_, so they are attached only once that vector has stopped growing. Desktop, PixelScale
 * and Unavailable then work from what the listeners stored, without asking the compositor again.
 * DispatchUntil is the event loop for callers that wait on something further, with one deadline
 * for the whole wait.
 */
#include "screen/wlroots/WaylandConnection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "formats/core/Translation.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace kolbrix::screen::wlroots {

namespace {

// Nothing is taken out of outputs_ when a global goes, so the elements that the listeners point to
// keep their places.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {TWaylandConnection::OnGlobal, OnGlobalRemove};

// Place and size come as separate events, so each handler keeps the other's half. A position of
// 1920,0 followed by a size of 1280x720 gives a rectangle that starts at 1920 and is 1280 wide,
// and the other order ends the same.
void OnLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  auto& logical = static_cast<TWaylandOutput*>(data)->Logical;
  logical = formats::Bounds(x, y, logical.Width(), logical.Height());
}

void OnLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto& logical = static_cast<TWaylandOutput*>(data)->Logical;
  logical = formats::Bounds(logical.Left, logical.Top, width, height);
}

// These do nothing but must stand in the listener: libwayland aborts when an event arrives whose
// entry is null.
void OnXdgOutputDone(void*, zxdg_output_v1*) {}
void OnXdgOutputName(void*, zxdg_output_v1*, const char*) {}
void OnXdgOutputDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {OnLogicalPosition, OnLogicalSize, OnXdgOutputDone, OnXdgOutputName,
                                                    OnXdgOutputDescription};

void OnGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                int32_t transform) {
  // The position that comes with this event is passed over, as the logical place is taken from
  // xdg-output.
  static_cast<TWaylandOutput*>(data)->Transform = transform;
}
void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  // An output may announce several modes; only the one in use says how many pixels it shows.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto& output = *static_cast<TWaylandOutput*>(data);
  output.ModeWidth = width;
  output.ModeHeight = height;
}
void OnOutputDone(void*, wl_output*) {}
void OnScale(void*, wl_output*, int32_t) {}

// The string belongs to the event and lasts only for this call, so Name takes a copy.
void OnOutputName(void* data, wl_output*, const char* name) { static_cast<TWaylandOutput*>(data)->Name = name; }
void OnOutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {OnGeometry, OnMode,       OnOutputDone,
                                            OnScale,    OnOutputName, OnOutputDescription};

}  // namespace

double TWaylandOutput::PixelScale() const {
  // A quarter turn (90, 270 and their mirrored forms are the odd transforms) shows the mode's
  // height across.
  const int32_t across = Transform % 2 ? ModeHeight : ModeWidth;
  // Without a mode or a logical size there is nothing to divide, and 1 stands for an unscaled
  // output.
  if (across <= 0 || Logical.IsEmpty()) return 1;
  // A mode of 1920x1080 with transform 1 shows 1080 pixels across; on a logical width of 720 that
  // gives 1.5.
  return static_cast<double>(across) / Logical.Width();
}

TWaylandConnection::TWaylandConnection() {
  // Asked first, so that libwayland has nothing to complain about on standard error.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) throw EWaylandError(formats::Tr("no Wayland compositor is set (WAYLAND_DISPLAY)"));
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative name is a socket inside XDG_RUNTIME_DIR; an absolute path needs no such directory.
  if (name[0] != '/' && (!runtime || !*runtime))
    throw EWaylandError(formats::Tr("WAYLAND_DISPLAY names no compositor without XDG_RUNTIME_DIR"));
  display_ = wl_display_connect(nullptr);
  if (!display_) throw EWaylandError(formats::Tr("no Wayland compositor answers"));
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The round trip returns once the compositor has handled all requests before it, so the globals
  // it had to announce have been through OnGlobal by then.
  if (wl_display_roundtrip(display_) < 0)
    throw EWaylandError(formats::Tr("the Wayland compositor closed the connection"));
  LearnOutputPlaces();
}

TWaylandConnection::~TWaylandConnection() {
  // The proxies go before the display is disconnected, since destroying them still uses the
  // connection, and each xdg output goes before the wl_output it describes.
  for (TWaylandOutput& output : outputs_) {
    if (output.XdgOutput) zxdg_output_v1_destroy(output.XdgOutput);
    wl_output_destroy(output.Output);
  }
  if (screencopy_) zwlr_screencopy_manager_v1_destroy(screencopy_);
  if (xdgOutputs_) zxdg_output_manager_v1_destroy(xdgOutputs_);
  if (shm_) wl_shm_destroy(shm_);
  wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

void TWaylandConnection::OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                  uint32_t version) {
  auto& connection = *static_cast<TWaylandConnection*>(data);
  // Binding a higher version than the compositor announced is a protocol error, so the lower of
  // the two is taken: announced 2 with a highest of 4 binds 2.
  const auto bind = [&](const wl_interface& wanted, uint32_t highest) {
    return wl_registry_bind(registry, name, &wanted, std::min(version, highest));
  };
  if (!std::strcmp(interface, wl_shm_interface.name)) {
    connection.shm_ = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
  } else if (!std::strcmp(interface, zxdg_output_manager_v1_interface.name)) {
    connection.xdgOutputs_ = static_cast<zxdg_output_manager_v1*>(bind(zxdg_output_manager_v1_interface, 3));
  } else if (!std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name)) {
    connection.screencopy_ = static_cast<zwlr_screencopy_manager_v1*>(bind(zwlr_screencopy_manager_v1_interface, 3));
  } else if (!std::strcmp(interface, wl_output_interface.name) && !connection.settled_) {
    // No listener is attached yet: a later push_back may move the elements, and the listener's
    // pointer would then lead nowhere.
    TWaylandOutput output;
    output.Output = static_cast<wl_output*>(bind(wl_output_interface, 4));
    connection.outputs_.push_back(output);
  }
}

// The outputs' names come with wl_output 4, their logical places with xdg-output.
void TWaylandConnection::LearnOutputPlaces() {
  // Set before the round trip below, which may itself dispatch the announcement of a new output.
  settled_ = true;
  for (TWaylandOutput& output : outputs_) {
    wl_output_add_listener(output.Output, &kOutputListener, &output);
    if (!xdgOutputs_) continue;
    output.XdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, output.Output);
    zxdg_output_v1_add_listener(output.XdgOutput, &kXdgOutputListener, &output);
  }
  // This one round trip brings the first events of both the wl_output and the xdg-output objects.
  if (wl_display_roundtrip(display_) < 0)
    throw EWaylandError(formats::Tr("the Wayland compositor closed the connection"));
}

std::string TWaylandConnection::Unavailable() const {
  // The order matters: without xdg-output every logical rectangle stays empty, and the last test
  // would blame missing outputs for it.
  if (!screencopy_) return formats::Tr("the Wayland compositor does not offer the screen copy of wlroots");
  if (!xdgOutputs_) return formats::Tr("the Wayland compositor does not tell where its outputs are (xdg-output)");
  if (!shm_) return formats::Tr("the Wayland compositor offers no shared memory");
  if (Desktop().IsEmpty()) return formats::Tr("the Wayland compositor has no output");
  return {};
}

// Outputs without a logical size (switched off) take no room.
formats::TRect TWaylandConnection::Desktop() const {
  // Starts from the first output with a size rather than from an empty rectangle, which would pull
  // the result to 0,0 even when no output lies there. Outputs at 0 to 1920 and 1920 to 3200 give 0
  // to 3200.
  std::optional<formats::TRect> around;
  for (const TWaylandOutput& output : outputs_) {
    if (output.Logical.IsEmpty()) continue;
    if (!around) around = output.Logical;
    formats::TRect& desktop = *around;
    desktop.Left = std::min(desktop.Left, output.Logical.Left);
    desktop.Top = std::min(desktop.Top, output.Logical.Top);
    desktop.Right = std::max(desktop.Right, output.Logical.Right);
    desktop.Bottom = std::max(desktop.Bottom, output.Logical.Bottom);
  }
  return around.value_or(formats::TRect{});
}

double TWaylandConnection::PixelScale(const formats::TRect& rect) const {
  // Zero marks that no output was met, as an output's own scale is above zero. A rectangle across
  // outputs of 1 and 1.5 gives 1.5.
  double densest = 0;
  for (const TWaylandOutput& output : outputs_)
    if (!formats::Intersect(rect, output.Logical).IsEmpty()) densest = std::max(densest, output.PixelScale());
  return densest > 0 ? densest : 1;
}

void TWaylandConnection::DispatchUntil(const std::function<bool()>& done, int timeoutMs) {
  // The deadline is fixed once for the whole wait, so a stream of unrelated events cannot put it
  // off.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    // Events already read from the socket are handled first: poll would not report them any more.
    if (wl_display_dispatch_pending(display_) < 0)
      throw EWaylandError(formats::Tr("the Wayland compositor closed the connection"));
    if (done()) return;
    // Requests wait in a buffer on this side; unsent, the answer waited for would not come.
    wl_display_flush(display_);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) throw EWaylandError(formats::Tr("the Wayland compositor does not answer"));
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    // A successful wl_display_prepare_read must be followed by a read or a cancel, and each branch
    // below does one of them.
    pollfd watched = {wl_display_get_fd(display_), POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(left));
    if (ready > 0) {
      if (wl_display_read_events(display_) < 0)
        throw EWaylandError(formats::Tr("the Wayland compositor closed the connection"));
    } else {
      // A timeout or a signal only sends the loop round again; the time left, reckoned anew,
      // decides whether the wait is over.
      wl_display_cancel_read(display_);
      if (ready < 0 && errno != EINTR) throw EWaylandError(formats::Tr("the Wayland compositor does not answer"));
    }
  }
}

}  // namespace kolbrix::screen::wlroots
