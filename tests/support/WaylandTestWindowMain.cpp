// kolbrix-wayland-test-window: a Wayland window of known pixels for the capture tests. The
// pixel at (x, y) of its surface is TestWindowPixel(x, y). Prints "ready WIDTHxHEIGHT" once the
// compositor has shown its first picture, and lives until its standard input closes.
// Options: --app-id ID; --fill: as large as the compositor makes it (tiled), showing the picture
// of --picture FILE.ppm (binary, 8-bit) repeated instead of the known pixels; --pointer X Y
// WIDTH HEIGHT adds a pointer device and puts the pointer at
// (X, Y) of a desktop of WIDTH x HEIGHT logical pixels, so that a headless compositor shows a
// cursor; lines on the standard input then drive it: "move X Y", "press N", "release N" (N 1 is
// the left button, 3 the right one).
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/WaylandTestPixels.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// The state that the Wayland listeners share: each gets a pointer to it as its user data, so it
// must outlive the connection. Pointers to globals stay null until OnGlobal() binds them.
struct TWindow {
  wl_display* Display = nullptr;
  wl_compositor* Compositor = nullptr;
  wl_shm* Shm = nullptr;
  wl_seat* Seat = nullptr;
  xdg_wm_base* WmBase = nullptr;
  zwlr_virtual_pointer_manager_v1* PointerManager = nullptr;
  zwlr_virtual_pointer_v1* Pointer = nullptr;
  // The desktop size given with --pointer; absolute motions are stated relative to it.
  uint32_t PointerExtent[2] = {0, 0};
  wl_registry* Registry = nullptr;
  wl_surface* Surface = nullptr;
  xdg_surface* ShellSurface = nullptr;
  xdg_toplevel* Toplevel = nullptr;
  wl_buffer* Buffer = nullptr;
  wl_callback* Frame = nullptr;  // the repaint asked for, until it comes
  int Width = 320, Height = 240;
  bool Fill = false;
  // The compositor's latest proposal, 0 when it leaves the size to the window.
  // OnSurfaceConfigure() applies it, and only for a filling window.
  int WantedWidth = 0, WantedHeight = 0;
  // Left empty, it makes PaintBuffer() draw the known pixels instead.
  std::vector<uint32_t> Picture;  // 0xRRGGBB
  int PictureWidth = 0, PictureHeight = 0;
  // Set when "ready" is printed, so that later repaints do not print it again.
  bool Shown = false;
  bool Closed = false;
};

// Ends the program, so callers go on without checking. It writes to standard error because
// standard output carries the "ready" line.
void Fail(const char* what) {
  std::fprintf(stderr, "kolbrix-wayland-test-window: %s\n", what);
  std::exit(1);
}

// Called once for each global the compositor announces. Those not listed here are ignored, and a
// missing one leaves its pointer null for main() or PlacePointer() to notice.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto& window = *static_cast<TWindow*>(data);
  const std::string which = interface;
  if (which == wl_compositor_interface.name)
    window.Compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  else if (which == wl_shm_interface.name)
    window.Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  else if (which == wl_seat_interface.name)
    window.Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (which == xdg_wm_base_interface.name)
    window.WmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  else if (which == zwlr_virtual_pointer_manager_v1_interface.name)
    window.PointerManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

// Does nothing, but must exist: libwayland calls through the listener table and cannot deliver an
// event to a null entry.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// The compositor may treat a window as hung when its ping goes unanswered.
void OnPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

const xdg_wm_base_listener kWmBaseListener = {OnPing};

// Draws a complete picture into new shared memory and returns a buffer over it, which the caller
// owns. At 320 x 240 a row takes 1280 bytes and the whole 307200.
wl_buffer* PaintBuffer(TWindow& window) {
  const int stride = window.Width * 4;
  const size_t size = static_cast<size_t>(stride) * window.Height;
  const int fd = memfd_create("kolbrix-test-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) Fail("cannot make a shared buffer");
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) Fail("cannot map the shared buffer");
  auto* pixels = static_cast<uint32_t*>(memory);
  // A supplied picture repeats in both directions through the remainders: with one 4 pixels wide,
  // column 5 shows its column 1. The 0xRRGGBB words match XRGB8888, whose top byte is ignored.
  for (int y = 0; y < window.Height; ++y)
    for (int x = 0; x < window.Width; ++x)
      pixels[static_cast<size_t>(y) * window.Width + x] =
          window.Picture.empty() ? kolbrix::test::TestWindowPixel(x, y)
                                 : window.Picture[static_cast<size_t>(y % window.PictureHeight) * window.PictureWidth +
                                                  x % window.PictureWidth];
  munmap(memory, size);
  wl_shm_pool* pool = wl_shm_create_pool(window.Shm, fd, static_cast<int32_t>(size));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, window.Width, window.Height, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, and libwayland has its own duplicate of the
  // descriptor for sending, so both can go now.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

// Runs when the compositor signals that it is time for the next frame after a commit. A filling
// window is first drawn at 320 x 240 if no size was proposed; WantedWidth is then 0 and nothing is
// printed. Once a proposed width of, say, 1024 has been drawn, the widths agree and "ready"
// follows.
void OnFrameDone(void* data, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  auto& window = *static_cast<TWindow*>(data);
  if (window.Frame == callback) window.Frame = nullptr;
  // A filling window is ready once it has the size the compositor gave it.
  if (window.Shown || (window.Fill && (window.Width != window.WantedWidth || window.WantedWidth == 0))) return;
  window.Shown = true;
  std::printf("ready %dx%d\n", window.Width, window.Height);
  // Standard output is fully buffered on a pipe; without the flush a program waiting for this line
  // would not get it.
  std::fflush(stdout);
}

const wl_callback_listener kFrameListener = {OnFrameDone};

// Closes a configure sequence: acknowledges it, takes over the proposed size, then paints and
// commits a picture. The acknowledgement has to come before the commit that answers it.
void OnSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  auto& window = *static_cast<TWindow*>(data);
  xdg_surface_ack_configure(surface, serial);
  if (window.Fill && window.WantedWidth > 0 && window.WantedHeight > 0) {
    window.Width = window.WantedWidth;
    window.Height = window.WantedHeight;
  }
  if (window.Buffer) wl_buffer_destroy(window.Buffer);
  window.Buffer = PaintBuffer(window);
  wl_surface_attach(window.Surface, window.Buffer, 0, 0);
  wl_surface_damage(window.Surface, 0, 0, window.Width, window.Height);
  // Drops a callback still pending for an older picture, so that readiness is judged by the newest
  // one.
  if (window.Frame) wl_callback_destroy(window.Frame);
  // The request belongs to the next commit, so it must be made before wl_surface_commit().
  window.Frame = wl_surface_frame(window.Surface);
  wl_callback_add_listener(window.Frame, &kFrameListener, &window);
  wl_surface_commit(window.Surface);
}

const xdg_surface_listener kSurfaceListener = {OnSurfaceConfigure};

// Only notes the size. xdg-shell sends the surface's configure event after this one, and the size
// takes effect there.
void OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  auto& window = *static_cast<TWindow*>(data);
  window.WantedWidth = width;
  window.WantedHeight = height;
}

// Serve() sees the flag at its next turn and ends its loop.
void OnToplevelClose(void* data, xdg_toplevel*) { static_cast<TWindow*>(data)->Closed = true; }

// The two null entries are for events of later xdg-shell versions, which a compositor does not
// send here because xdg_wm_base is bound at version 1.
const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose, nullptr, nullptr};

// place points at four consecutive arguments: X, Y, WIDTH and HEIGHT.
void PlacePointer(TWindow& window, char** place) {
  if (!window.PointerManager) Fail("the compositor has no virtual pointer");
  window.Pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(window.PointerManager, window.Seat);
  // Moved once the compositor has the device, which gives the seat its cursor.
  wl_display_roundtrip(window.Display);
  window.PointerExtent[0] = static_cast<uint32_t>(std::atoi(place[2]));
  window.PointerExtent[1] = static_cast<uint32_t>(std::atoi(place[3]));
  // The position counts as a fraction of the extent: 512 of 1024 is the middle of the desktop,
  // whatever its real size.
  zwlr_virtual_pointer_v1_motion_absolute(window.Pointer, 0, static_cast<uint32_t>(std::atoi(place[0])),
                                          static_cast<uint32_t>(std::atoi(place[1])), window.PointerExtent[0],
                                          window.PointerExtent[1]);
  // Ends the group of pointer events, telling the compositor that they belong together.
  zwlr_virtual_pointer_v1_frame(window.Pointer);
}

// One line of the standard input: "move X Y", "press N" or "release N".
void DrivePointer(TWindow& window, const std::string& line) {
  if (!window.Pointer) Fail("the pointer is driven only with --pointer");
  std::istringstream words(line);
  std::string action;
  uint32_t first = 0, second = 0;
  // Numbers that are not given stay 0, so "press 1" leaves second unused.
  words >> action >> first >> second;
  constexpr uint32_t kLeftButton = 0x110, kRightButton = 0x111;  // BTN_LEFT, BTN_RIGHT
  if (action == "move")
    zwlr_virtual_pointer_v1_motion_absolute(window.Pointer, 0, first, second, window.PointerExtent[0],
                                            window.PointerExtent[1]);
  else if (action == "press" || action == "release")
    zwlr_virtual_pointer_v1_button(
        window.Pointer, 0, first == 3 ? kRightButton : kLeftButton,
        action == "press" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  else
    Fail("the pointer takes move X Y, press N or release N");
  zwlr_virtual_pointer_v1_frame(window.Pointer);
}

// Creates the surface, gives it the toplevel role and asks for the first configure. Nothing is
// drawn here; OnSurfaceConfigure() does that once Serve() dispatches the event.
void ShowWindow(TWindow& window, const char* appId) {
  window.Surface = wl_compositor_create_surface(window.Compositor);
  window.ShellSurface = xdg_wm_base_get_xdg_surface(window.WmBase, window.Surface);
  xdg_surface_add_listener(window.ShellSurface, &kSurfaceListener, &window);
  window.Toplevel = xdg_surface_get_toplevel(window.ShellSurface);
  xdg_toplevel_add_listener(window.Toplevel, &kToplevelListener, &window);
  xdg_toplevel_set_title(window.Toplevel, "KOLBRIX test window");
  xdg_toplevel_set_app_id(window.Toplevel, appId);
  if (!window.Fill) {
    // A fixed size: the compositor floats the window at its own size instead of tiling it.
    xdg_toplevel_set_min_size(window.Toplevel, window.Width, window.Height);
    xdg_toplevel_set_max_size(window.Toplevel, window.Width, window.Height);
  }
  // This commit carries no buffer on purpose: xdg-shell wants the first configure acknowledged
  // before a picture is attached, and this empty commit is what brings that configure.
  wl_surface_commit(window.Surface);
}

// Runs while the arguments are parsed, so a bad file ends the program before it connects to the
// compositor.
void ReadPicture(TWindow& window, const char* fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> window.PictureWidth >> window.PictureHeight >> maximum;
  // Takes the single whitespace byte after the header; the pixels start right behind it.
  in.get();
  if (magic != "P6" || maximum != 255 || window.PictureWidth <= 0 || window.PictureHeight <= 0)
    Fail("--picture needs a binary 8-bit PPM file");
  std::vector<unsigned char> rgb(static_cast<size_t>(window.PictureWidth) * window.PictureHeight * 3);
  if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size())))
    Fail("--picture is cut short");
  // Packs three bytes into one word: 18, 52, 86 becomes 0x123456.
  for (size_t i = 0; i < rgb.size(); i += 3)
    window.Picture.push_back(static_cast<uint32_t>(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
}

// Goes from dependent objects to those they rest on: xdg-shell wants the toplevel gone before its
// xdg_surface, and that before the wl_surface. The display comes last because the destroy calls
// need the connection. The null checks cover what may not have been created.
void CloseWindow(TWindow& window) {
  if (window.Frame) wl_callback_destroy(window.Frame);
  if (window.Buffer) wl_buffer_destroy(window.Buffer);
  xdg_toplevel_destroy(window.Toplevel);
  xdg_surface_destroy(window.ShellSurface);
  wl_surface_destroy(window.Surface);
  if (window.Pointer) zwlr_virtual_pointer_v1_destroy(window.Pointer);
  if (window.PointerManager) zwlr_virtual_pointer_manager_v1_destroy(window.PointerManager);
  xdg_wm_base_destroy(window.WmBase);
  if (window.Seat) wl_seat_destroy(window.Seat);
  wl_shm_destroy(window.Shm);
  wl_compositor_destroy(window.Compositor);
  wl_registry_destroy(window.Registry);
  wl_display_disconnect(window.Display);
}

// Until the standard input closes or the compositor goes.
void Serve(TWindow& window) {
  // Watches the compositor's socket and standard input together, so that neither keeps the other
  // waiting.
  pollfd watched[2] = {{wl_display_get_fd(window.Display), POLLIN, 0}, {0, POLLIN, 0}};
  std::string input;
  while (!window.Closed) {
    // Requests wait in a local buffer; without the flush poll() could sleep while the compositor
    // has not yet received them.
    wl_display_flush(window.Display);
    // A signal can interrupt poll(); the loop then simply tries again.
    if (poll(watched, 2, -1) < 0) continue;
    if (watched[1].revents) {
      char bytes[256];
      const ssize_t got = read(0, bytes, sizeof bytes);
      // Zero bytes mean that the other end closed standard input, the normal way to end this
      // program.
      if (got <= 0) return;
      input.append(bytes, static_cast<size_t>(got));
      // A read may hold several lines or part of one. Complete lines are handled in order and the
      // rest stays for the next read: "move 1" followed by "0 20" and a newline drives a move to
      // 10, 20.
      for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
        DrivePointer(window, input.substr(0, end));
    }
    if (watched[0].revents & (POLLERR | POLLHUP)) return;
    // Dispatching runs the listeners above, which is where configures, pings and finished frames
    // are handled.
    if ((watched[0].revents & POLLIN) && wl_display_dispatch(window.Display) < 0) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* appId = "kolbrix-test";
  // Points at X among the arguments: with --pointer at index 1, i advances to 5 and this becomes
  // argv + 2.
  char** pointerPlace = nullptr;
  TWindow window;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--app-id") && i + 1 < argc)
      appId = argv[++i];
    else if (!std::strcmp(argv[i], "--fill"))
      window.Fill = true;
    else if (!std::strcmp(argv[i], "--picture") && i + 1 < argc)
      ReadPicture(window, argv[++i]);
    else if (!std::strcmp(argv[i], "--pointer") && i + 4 < argc)
      pointerPlace = argv + (i += 4) - 3;
    else
      Fail("usage: kolbrix-wayland-test-window [--app-id ID] [--fill] [--picture FILE.ppm] [--pointer X Y W H]");
  }
  window.Display = wl_display_connect(nullptr);
  if (!window.Display) Fail("cannot connect to the compositor");
  window.Registry = wl_display_get_registry(window.Display);
  wl_registry_add_listener(window.Registry, &kRegistryListener, &window);
  // Waits until the compositor has answered the requests so far, by which time OnGlobal() has run
  // for its globals and the check below is meaningful.
  wl_display_roundtrip(window.Display);
  if (!window.Compositor || !window.Shm || !window.WmBase)
    Fail("the compositor lacks wl_compositor, wl_shm or xdg_wm_base");
  xdg_wm_base_add_listener(window.WmBase, &kWmBaseListener, &window);
  // Comes before the window is shown, so that the pointer is already in place when "ready" is
  // printed.
  if (pointerPlace) PlacePointer(window, pointerPlace);
  ShowWindow(window, appId);
  Serve(window);
  CloseWindow(window);
  return 0;
}
