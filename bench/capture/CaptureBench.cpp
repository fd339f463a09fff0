// Screen capture of a 1920 x 1080 desktop: the whole screen grabbed in process through shared
// memory and through GetImage in strips, beside one plain xcb_get_image of the root window; and
// kolbrix-capture writing a PNG file as a whole process, beside ImageMagick's import and scrot.
// Run by run-capture-bench.sh, which starts the X server and puts a desktop on it.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"
#include "screen/x11/X11ScreenCapture.h"
#include "screen/x11/XcbConnection.h"

extern char** environ;

namespace {

using kolbrix::formats::TBitmap;
using kolbrix::screen::x11::TReply;
using kolbrix::screen::x11::TX11ScreenCapture;
using kolbrix::screen::x11::TXcbConnection;

kolbrix::screen::x11::TXcbConnection& Connection() {
  static TXcbConnection connection;
  return connection;
}

void GrabScreen(benchmark::State& state, bool sharedMemory) {
  TX11ScreenCapture capture(Connection(), sharedMemory);
  const kolbrix::formats::TRect screen = capture.ScreenRect();
  TBitmap bitmap;
  for (auto _ : state) {
    capture.Grab(screen, bitmap);
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
  if (capture.GrabbedThroughSharedMemory() != sharedMemory) state.SkipWithError("shared memory not as asked");
  state.SetBytesProcessed(state.iterations() * int64_t{screen.Width()} * screen.Height() * 4);
}

void BM_KolbrixGrabSharedMemory(benchmark::State& state) { GrabScreen(state, true); }
void BM_KolbrixGrabGetImageStrips(benchmark::State& state) { GrabScreen(state, false); }

// What a simple capture tool does: the root window in one GetImage, pixels left in the reply.
void BM_XcbGetImageOfTheRoot(benchmark::State& state) {
  xcb_connection_t* c = Connection().Get();
  const xcb_screen_t& screen = Connection().Screen();
  for (auto _ : state) {
    TReply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen.root, 0, 0, screen.width_in_pixels,
                                          screen.height_in_pixels, ~0u),
                            nullptr));
    if (!reply) state.SkipWithError("GetImage failed");
    benchmark::DoNotOptimize(xcb_get_image_data(reply.get()));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{screen.width_in_pixels} * screen.height_in_pixels * 4);
}

// Runs a program to its end; false when it failed.
bool RunProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void CaptureProcess(benchmark::State& state, const std::vector<std::string>& command) {
  for (auto _ : state)
    if (!RunProgram(command)) state.SkipWithError(("failed: " + command[0]).c_str());
}

const std::string kOutput = "/tmp/kolbrix-capture-bench.png";

void BM_ProcessKolbrixCapture(benchmark::State& state) { CaptureProcess(state, {KOLBRIX_CAPTURE, "screen", kOutput}); }
void BM_ProcessImport(benchmark::State& state) { CaptureProcess(state, {"import", "-window", "root", kOutput}); }
void BM_ProcessScrot(benchmark::State& state) { CaptureProcess(state, {"scrot", "--overwrite", kOutput}); }

}  // namespace

BENCHMARK(BM_KolbrixGrabSharedMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KolbrixGrabGetImageStrips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XcbGetImageOfTheRoot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessKolbrixCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ProcessImport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ProcessScrot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
