// Screen capture of the desktop run-capture-bench.sh makes (1920 x 1080 unless told): the whole
// screen grabbed in process through a fresh shared segment (what a one-shot capture would pay), a
// reused one and GetImage in strips, beside one plain xcb_get_image of the root window; and
// kolbrix-capture writing a PNG and a BMP file as a whole process, beside ImageMagick's import and
// scrot, each file flushed to the disk as kolbrix-capture does with its own, and the BMP capture
// beside getimage-bmp-floor, the least program that writes the same file through GetImage.
// Run by run-capture-bench.sh, which starts the X server and puts a desktop on it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
using kolbrix::screen::x11::TSharedMemoryUse;
using kolbrix::screen::x11::TX11ScreenCapture;
using kolbrix::screen::x11::TXcbConnection;

kolbrix::screen::x11::TXcbConnection& Connection() {
  static TXcbConnection connection;
  return connection;
}

// One capture object grabbing again and again: a shared segment made once and reused.
void GrabScreenAgain(benchmark::State& state, TSharedMemoryUse use, bool shared) {
  TX11ScreenCapture capture(Connection(), use);
  const kolbrix::formats::TRect screen = capture.ScreenRect();
  TBitmap bitmap;
  for (auto _ : state) {
    capture.Grab(screen, bitmap);
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
  if (capture.GrabbedThroughSharedMemory() != shared) state.SkipWithError("shared memory not as asked");
  state.SetBytesProcessed(state.iterations() * int64_t{screen.Width()} * screen.Height() * 4);
}

// A new capture object for each grab, as kolbrix-capture and each capture of the window have.
void GrabScreenOnce(benchmark::State& state, TSharedMemoryUse use, bool shared) {
  int64_t pixels = 0;
  for (auto _ : state) {
    TX11ScreenCapture capture(Connection(), use);
    const kolbrix::formats::TRect screen = capture.ScreenRect();
    TBitmap bitmap;
    capture.Grab(screen, bitmap);
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
    if (capture.GrabbedThroughSharedMemory() != shared) state.SkipWithError("shared memory not as asked");
    pixels = int64_t{screen.Width()} * screen.Height();
  }
  state.SetBytesProcessed(state.iterations() * pixels * 4);
}

void BM_KolbrixGrabWarmSharedMemory(benchmark::State& state) {
  GrabScreenAgain(state, kolbrix::screen::x11::smAlways, true);
}
void BM_KolbrixGrabColdSharedMemory(benchmark::State& state) {
  GrabScreenOnce(state, kolbrix::screen::x11::smAlways, true);
}
void BM_KolbrixGrabOneShot(benchmark::State& state) {
  GrabScreenOnce(state, kolbrix::screen::x11::smWhenReused, false);
}
void BM_KolbrixGrabGetImageStrips(benchmark::State& state) {
  GrabScreenAgain(state, kolbrix::screen::x11::smNever, false);
}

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

// Flushes a file to the disk with fsync, as kolbrix-capture does before it reports the file
// written: both sides pay the same flush.
void SyncFile(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY);
  if (file < 0) return;
  fsync(file);
  close(file);
}

// The command runs, then its output reaches the disk; kolbrix-capture has flushed its file itself.
void CaptureProcess(benchmark::State& state, const std::vector<std::string>& command, bool flushesItself) {
  for (auto _ : state) {
    if (!RunProgram(command)) state.SkipWithError(("failed: " + command[0]).c_str());
    if (!flushesItself) SyncFile(command.back());
  }
}

const std::string kOutput = "/tmp/kolbrix-capture-bench.png";
const std::string kBmpOutput = "/tmp/kolbrix-capture-bench.bmp";

void BM_ProcessKolbrixCapture(benchmark::State& state) {
  CaptureProcess(state, {KOLBRIX_CAPTURE, "screen", kOutput}, true);
}
void BM_ProcessKolbrixCaptureBmp(benchmark::State& state) {
  CaptureProcess(state, {KOLBRIX_CAPTURE, "screen", kBmpOutput}, true);
}
void BM_ProcessGetImageFloorBmp(benchmark::State& state) {
  CaptureProcess(state, {KOLBRIX_GETIMAGE_FLOOR, kBmpOutput}, true);
}
void BM_ProcessImport(benchmark::State& state) { CaptureProcess(state, {"import", "-window", "root", kOutput}, false); }
void BM_ProcessScrot(benchmark::State& state) { CaptureProcess(state, {"scrot", "--overwrite", kOutput}, false); }

}  // namespace

BENCHMARK(BM_KolbrixGrabWarmSharedMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KolbrixGrabColdSharedMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KolbrixGrabOneShot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KolbrixGrabGetImageStrips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XcbGetImageOfTheRoot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessKolbrixCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ProcessKolbrixCaptureBmp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ProcessGetImageFloorBmp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ProcessImport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ProcessScrot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
