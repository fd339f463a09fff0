// kolbrix-capture: the program's screen capture for scripts and key bindings.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputWriters.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/png/PngFormat.h"
#include "screen/Capture.h"
#include "screen/SessionBackend.h"

namespace kolbrix::cli {

namespace {

using formats::TRect;
using screen::TScreenCapture;

constexpr int kMaxDelay = 3600000;
// As screenshot tools write them: a PNG file a few percent larger than at the save commands'
// level, in half the time.
constexpr int kCapturePngLevel = 4;

struct TCaptureRun {
  screen::TCaptureRequest Request;
  std::string Output;
  int Delay = 0;
};

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "Usage:\n"
               "  kolbrix-capture screen|window|client [--cursor] [--delay MS] [--geometry WxH+X+Y] OUTPUT\n"
               "\n"
               "Captures the whole screen (every monitor), the active window with its frame, or the\n"
               "active window without it, and writes OUTPUT with the writer its extension chooses\n"
               "(%s). --cursor draws the mouse cursor in, --delay waits MS milliseconds\n"
               "first (0 to %d), --geometry keeps only the rectangle of W x H pixels at X, Y within\n"
               "the captured area. Prints nothing on success.\n"
               "\n"
               "Desktops: sway, Hyprland, river, Wayfire and other wlroots compositors through their\n"
               "own screen copy; GNOME, KDE Plasma and other Wayland desktops through the desktop\n"
               "portal, where window and client let the user pick a window or an area in the\n"
               "desktop's own dialog; X11 sessions as before (never Xwayland's empty root window).\n"
               "KOLBRIX_CAPTURE=wlroots|portal|x11 forces one. Under Wayland the screen is counted\n"
               "in logical pixels (--geometry too) and the picture has the real pixels of the\n"
               "densest monitor it covers: a desktop of 1424 x 768 whose densest monitor has scale\n"
               "2 gives 2848 x 1536 pixels.\n"
               "\n"
               "Exit status: 0 when all went well, 1 when the capture or the write failed (OUTPUT:\n"
               "message on standard error), 2 for a usage error.\n",
               WritableExtensions().c_str(), kMaxDelay);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "kolbrix-capture: %s\n\n", message.c_str());
  PrintUsage(stderr);
  return kExitUsage;
}

// Takes one number of a geometry, 0 to INT_MAX, and the separator that follows it (none at the
// end) from the front of text.
std::optional<int64_t> TakeGeometryNumber(std::string_view& text, char separator) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || value > INT_MAX) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  if (separator != '\0') {
    if (text.empty() || text.front() != separator) return std::nullopt;
    text.remove_prefix(1);
  }
  return static_cast<int64_t>(value);
}

// WxH+X+Y, as X11 programs write a geometry.
std::optional<TRect> ParseGeometry(const std::string& argument) {
  std::string_view text = argument;
  const auto width = TakeGeometryNumber(text, 'x');
  const auto height = width ? TakeGeometryNumber(text, '+') : std::nullopt;
  const auto x = height ? TakeGeometryNumber(text, '+') : std::nullopt;
  const auto y = x ? TakeGeometryNumber(text, '\0') : std::nullopt;
  if (!y || !text.empty() || *width == 0 || *height == 0) return std::nullopt;
  // Reaching at most to the end of the numbers: no screen is that large.
  const auto end = [](int64_t start, int64_t size) {
    return static_cast<int>(std::min<int64_t>(start + size, INT_MAX));
  };
  return formats::Rect(static_cast<int>(*x), static_cast<int>(*y), end(*x, *width), end(*y, *height));
}

std::optional<screen::TCaptureMode> ParseMode(const std::string& word) {
  if (word == "screen") return screen::cmScreen;
  if (word == "window") return screen::cmActiveWindow;
  if (word == "client") return screen::cmClientArea;
  return std::nullopt;
}

// The capture the run asks for; raises an Exception when it has nothing to take.
void TakeCapture(TScreenCapture& backend, const screen::TCaptureRequest& request, formats::TBitmap& capture) {
  const std::optional<screen::TCaptured> captured = screen::Capture(backend, request, capture);
  if (!captured) throw formats::Exception("no window is in the foreground");
  if (captured->Source.IsEmpty()) throw formats::Exception("the window in the foreground lies off the screen");
  if (captured->Area.IsEmpty()) throw formats::Exception("--geometry lies outside the captured area");
}

int Capture(const TCaptureRun& run) {
  const formats::TFormatDescriptor* writer = FindOutputWriter(run.Output);
  if (!writer) return UsageError("no writer for " + run.Output + " (writable: " + WritableExtensions() + ")");
  SetUpWriters();
  try {
    // What can be known before the wait is checked before it: the folder and the session.
    const std::filesystem::path folder = std::filesystem::path(run.Output).parent_path();
    std::error_code failed;
    if (!folder.empty() && !std::filesystem::is_directory(folder, failed))
      throw formats::Exception("no such folder: " + folder.string());
    TScreenCapture& backend = screen::SessionCapture();
    std::this_thread::sleep_for(std::chrono::milliseconds(run.Delay));
    formats::TBitmap capture;
    TakeCapture(backend, run.Request, capture);
    formats::TWriteOptions options;
    options.Set(formats::PngDeflateLevel().Name, kCapturePngLevel);
    writer->Write(capture, run.Output, options);
  } catch (const std::exception& e) {
    return FileFailed(run.Output, e.what());
  }
  return kExitOk;
}

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(stdout);
    return kExitOk;
  }
  TCaptureRun run;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cursor") {
      run.Request.WithCursor = true;
    } else if (args[i] == "--delay") {
      if (!ReadIntOption(args, i, 0, kMaxDelay, run.Delay))
        return UsageError("--delay must be 0 to " + std::to_string(kMaxDelay) + " milliseconds");
    } else if (args[i] == "--geometry") {
      if (i + 1 >= args.size() || !(run.Request.Geometry = ParseGeometry(args[++i])))
        return UsageError("--geometry must be WxH+X+Y");
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return UsageError("unknown option " + args[i]);
    } else {
      words.push_back(args[i]);
    }
  }
  if (words.size() != 2) return UsageError("expected a mode and OUTPUT");
  const std::optional<screen::TCaptureMode> mode = ParseMode(words[0]);
  if (!mode) return UsageError("the mode is screen, window or client, not " + words[0]);
  run.Request.Mode = *mode;
  run.Output = words[1];
  return Capture(run);
}

}  // namespace

}  // namespace kolbrix::cli

int main(int argc, char** argv) { return kolbrix::cli::Main(argc, argv); }
