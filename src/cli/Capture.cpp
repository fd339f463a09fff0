// kolbrix-capture: the program's screen capture for scripts and key bindings.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputWriters.h"
#include "formats/core/Bitmap.h"
#include "screen/x11/DesktopDisplay.h"

namespace kolbrix::cli {

namespace {

using formats::TRect;
using screen::TScreenCapture;

constexpr int kMaxDelay = 3600000;
// As screenshot tools write them: a PNG file a few percent larger than at the save commands'
// level 7, in half the time.
constexpr int kCapturePngLevel = 4;

struct TCaptureRequest {
  std::string Mode;
  std::string Output;
  bool Cursor = false;
  int Delay = 0;
  std::optional<TRect> Geometry;  // within the captured area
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
               "the captured area. Needs an X11 session (Xwayland included). Prints nothing on success.\n"
               "Exit status: 0 when all went well, 1 when the capture or the write failed (OUTPUT:\n"
               "message on standard error), 2 for a usage error.\n",
               WritableExtensions().c_str(), kMaxDelay);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "kolbrix-capture: %s\n\n", message.c_str());
  PrintUsage(stderr);
  return kExitUsage;
}

// WxH+X+Y, as X11 programs write a geometry.
std::optional<TRect> ParseGeometry(const std::string& text) {
  int width = 0, height = 0, x = 0, y = 0, length = 0;
  if (std::sscanf(text.c_str(), "%dx%d+%d+%d%n", &width, &height, &x, &y, &length) != 4 ||
      length != static_cast<int>(text.size()) || width <= 0 || height <= 0 || x < 0 || y < 0 || text[0] == '+' ||
      text[0] == '-')
    return std::nullopt;
  return formats::Bounds(x, y, width, height);
}

// The rectangle of the screen the mode names, narrowed to the geometry.
TRect CaptureArea(TScreenCapture& screen, const TCaptureRequest& request) {
  std::optional<TRect> area;
  if (request.Mode == "screen") {
    area = screen.ScreenRect();
  } else {
    area = screen.ForegroundWindow(request.Mode == "window" ? screen::waFrame : screen::waClient);
    if (!area) throw formats::Exception("no window is in the foreground");
    if (area->IsEmpty()) throw formats::Exception("the window in the foreground lies off the screen");
  }
  if (!request.Geometry) return *area;
  const TRect& part = *request.Geometry;
  const TRect wanted =
      formats::Rect(std::min(area->Right, area->Left + part.Left), std::min(area->Bottom, area->Top + part.Top),
                    std::min(area->Right, area->Left + part.Right), std::min(area->Bottom, area->Top + part.Bottom));
  if (wanted.IsEmpty()) throw formats::Exception("--geometry lies outside the captured area");
  return wanted;
}

int Capture(const TCaptureRequest& request) {
  const formats::TFormatDescriptor* writer = FindOutputWriter(request.Output);
  if (!writer) return UsageError("no writer for " + request.Output + " (writable: " + WritableExtensions() + ")");
  SetUpWriters();
  std::this_thread::sleep_for(std::chrono::milliseconds(request.Delay));
  try {
    TScreenCapture& screen = screen::x11::DesktopScreen();
    const TRect area = CaptureArea(screen, request);
    formats::TBitmap capture;
    screen.Grab(area, capture);
    if (request.Cursor)
      if (const auto cursor = screen.Cursor()) screen::DrawCursorImage(capture, *cursor, {area.Left, area.Top});
    formats::TWriteOptions options;
    options.PngDeflateLevel = kCapturePngLevel;
    writer->Write(capture, request.Output, options);
  } catch (const std::exception& e) {
    return FileFailed(request.Output, e.what());
  }
  return kExitOk;
}

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(stdout);
    return kExitOk;
  }
  TCaptureRequest request;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cursor") {
      request.Cursor = true;
    } else if (args[i] == "--delay") {
      if (!ReadIntOption(args, i, 0, kMaxDelay, request.Delay))
        return UsageError("--delay must be 0 to " + std::to_string(kMaxDelay) + " milliseconds");
    } else if (args[i] == "--geometry") {
      if (i + 1 >= args.size() || !(request.Geometry = ParseGeometry(args[++i])))
        return UsageError("--geometry must be WxH+X+Y");
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return UsageError("unknown option " + args[i]);
    } else {
      words.push_back(args[i]);
    }
  }
  if (words.size() != 2) return UsageError("expected a mode and OUTPUT");
  request.Mode = words[0];
  request.Output = words[1];
  if (request.Mode != "screen" && request.Mode != "window" && request.Mode != "client")
    return UsageError("the mode is screen, window or client, not " + request.Mode);
  return Capture(request);
}

}  // namespace

}  // namespace kolbrix::cli

int main(int argc, char** argv) { return kolbrix::cli::Main(argc, argv); }
