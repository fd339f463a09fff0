// kolbrix-capture: the program's screen capture for scripts and key bindings.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/ClipboardOffer.h"
#include "cli/CommandLine.h"
#include "cli/OptionTable.h"
#include "cli/OutputWriters.h"
#include "cli/StandardStreams.h"
#include "cli/ToolDocuments.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"
#include "formats/png/PngFormat.h"
#include "screen/Capture.h"
#include "screen/SessionBackend.h"

namespace kolbrix::cli {

namespace {

using formats::FormatText;
using formats::Tr;
using formats::TRect;
using screen::TScreenCapture;

// In milliseconds: ParseDelay compares the scaled value with it, and the option texts divide it by
// 60000 to show 60 minutes.
constexpr int kMaxDelay = 3600000;
// Screens are PNG files at deflate level 4 with each row filtered by Up or Paeth: no larger
// than screenshot tools write them at their default level, and faster.
constexpr int kCapturePngLevel = 4;
constexpr int kCapturePngFilter = 5;

constexpr const char* kProgram = "kolbrix-capture";

// Filled in two steps: the option handlers set their fields while ParseOptions runs, then Main
// adds the mode and Output from the operands. Capture takes it by reference because it still fills
// in a default Format.
struct TCaptureRun {
  screen::TCaptureRequest Request;
  // The OUTPUT operand, or the word "clipboard" under --clipboard, where it serves as the name in
  // a failure message.
  std::string Output;
  int Delay = 0;
  // Left unset without --quality, so that no quality option is passed to the writer at all.
  std::optional<int> Quality;
  std::string Format;  // the writer of "-" as OUTPUT
  bool Clipboard = false;
};

// A delay as "5s", "500ms", "1.5s" or "2m"; a bare number counts milliseconds.
std::optional<int> ParseDelay(const std::string& text) {
  // strtod stops at the first character that is not part of the number, so what remains is the
  // unit: "1.5s" gives 1.5 and "s", scaled by 1000 to 1500 ms. An unknown unit gets the scale -1,
  // which the next check refuses.
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  const std::string unit = end;
  const double scale = unit.empty() || unit == "ms" ? 1 : unit == "s" ? 1000 : unit == "m" ? 60000 : -1;
  // The first character must be a digit because strtod by itself would also take leading blanks, a
  // sign, "inf" or "nan".
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || scale < 0) return std::nullopt;
  const double milliseconds = number * scale;
  // Written as a negated range so that a NaN would fail it too. The range is checked before the
  // rounding, which keeps infinite or huge products away from the conversion to int; "60m" is
  // exactly the limit and passes, "61m" does not.
  if (!(milliseconds >= 0 && milliseconds <= kMaxDelay)) return std::nullopt;
  return static_cast<int>(std::lround(milliseconds));
}

// Takes one number of a geometry, 0 to INT_MAX, and the separator that follows it (none at the
// end) from the front of text.
std::optional<int64_t> TakeGeometryNumber(std::string_view& text, char separator) {
  // from_chars on an unsigned type takes no sign and no blanks and reports overflow as an error,
  // so "-5" and a number of thirty digits are both refused here.
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || value > INT_MAX) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  // A separator of '\0' means that the last number was read; ParseGeometry then checks that
  // nothing is left over.
  if (separator != '\0') {
    if (text.empty() || text.front() != separator) return std::nullopt;
    text.remove_prefix(1);
  }
  // Widened to 64 bits so that the caller can add two of these numbers without overflow.
  return static_cast<int64_t>(value);
}

// WxH+X+Y, as X11 programs write a geometry.
std::optional<TRect> ParseGeometry(const std::string& argument) {
  // The view is shortened by each successful step, and a failed step keeps the later ones from
  // running, so testing y alone covers the four numbers. "800x600+10+20" gives width 800, height
  // 600, x 10 and y 20, hence the rectangle 10, 20, 810, 620. A width or height of zero is
  // refused.
  std::string_view text = argument;
  const auto width = TakeGeometryNumber(text, 'x');
  const auto height = width ? TakeGeometryNumber(text, '+') : std::nullopt;
  const auto x = height ? TakeGeometryNumber(text, '+') : std::nullopt;
  const auto y = x ? TakeGeometryNumber(text, '\0') : std::nullopt;
  if (!y || !text.empty() || *width == 0 || *height == 0) return std::nullopt;
  // Reaching at most to the end of the numbers: no screen is that large.
  const auto end = [](int64_t start, int64_t size) {
    // The sum is made in 64 bits and then cut to INT_MAX: a start of 10 with a size of 2147483647
    // ends at 2147483647 instead of wrapping to a negative edge.
    return static_cast<int>(std::min<int64_t>(start + size, INT_MAX));
  };
  return formats::Rect(static_cast<int>(*x), static_cast<int>(*y), end(*x, *width), end(*y, *height));
}

// The handlers keep a reference to run, so run must outlive the table. A handler returns an empty
// string when it accepts its value and the error message otherwise. The help and version entries
// carry no handler, since Main answers both before it parses.
std::vector<TOption> CaptureOptions(TCaptureRun& run) {
  return {
      {"cursor", 0, "", Tr("draw the mouse cursor in"),
       [&run](const std::string&) {
         run.Request.WithCursor = true;
         return std::string();
       }},
      {"delay", 'd', "TIME",
       FormatText(Tr("wait TIME first: 5s, 500ms, 1m; a bare number counts milliseconds (at most %d minutes)"),
                  kMaxDelay / 60000),
       [&run](const std::string& value) {
         const std::optional<int> delay = ParseDelay(value);
         // A refused value leaves the earlier delay in place, and the message returned below
         // reports it.
         if (delay) run.Delay = *delay;
         return delay ? std::string() : FormatText(Tr("--delay must be a time of 0 to %dm"), kMaxDelay / 60000);
       }},
      {"geometry", 'g', "WxH+X+Y", Tr("keep only the rectangle of W x H pixels at X, Y within the captured area"),
       [&run](const std::string& value) {
         // Geometry is optional in the request, so a failed parse stores nothing and the same
         // field then decides between success and the message.
         run.Request.Geometry = ParseGeometry(value);
         return run.Request.Geometry ? std::string() : std::string(Tr("--geometry must be WxH+X+Y"));
       }},
      {"quality", 'q', "N", Tr("JPEG, WebP and AVIF quality (1 to 100, default 80)"),
       [&run](const std::string& value) {
         int quality = 0;
         if (!ReadInt(value, 1, 100, quality)) return std::string(Tr("--quality must be 1 to 100"));
         run.Quality = quality;
         return std::string();
       }},
      {"format", 'f', "EXT", Tr("the format of standard output, OUTPUT - (default png)"),
       [&run](const std::string& value) {
         // One leading dot is dropped, so ".png" and "png" mean the same; Capture puts the dot
         // back where it builds a name.
         run.Format = value.starts_with(".") ? value.substr(1) : value;
         return std::string();
       }},
      {"clipboard", 'c', "", Tr("put the capture on the clipboard as PNG instead of writing OUTPUT"),
       [&run](const std::string&) {
         run.Clipboard = true;
         return std::string();
       }},
      {"help", 'h', "", Tr("print this help and exit"), nullptr},
      {"version", 0, "", Tr("print the version and exit"), nullptr},
  };
}

void PrintUsage(FILE* out) {
  // A scratch run: the option table needs something for its handlers to refer to, but printing the
  // help calls none of them.
  TCaptureRun run;
  std::fprintf(out,
               "%s\n"
               "  kolbrix-capture screen|window|client [--cursor] [--delay TIME] [--geometry WxH+X+Y] OUTPUT\n"
               "  kolbrix-capture --clipboard screen|window|client [options]\n"
               "\n",
               Tr("Usage:"));
  std::fprintf(out,
               Tr("Captures the whole screen (every monitor), the active window with its frame, or the\n"
                  "active window without it, and writes OUTPUT with the writer its extension chooses\n"
                  "(%s); OUTPUT - writes standard output (never a terminal). Prints nothing else.\n"),
               WritableExtensions().c_str());
  std::fprintf(out, "\n%s\n%s\n", Tr("Options:"), OptionsHelp(CaptureOptions(run)).c_str());
  std::fputs(Tr("Desktops: sway, Hyprland, river, Wayfire and other wlroots compositors through their\n"
                "own screen copy, window and client from sway's or Hyprland's IPC (river and the\n"
                "others tell no program which window is active); GNOME, KDE Plasma and other\n"
                "Wayland desktops through the desktop portal, where window and client let the user\n"
                "pick a window or an area in the desktop's own dialog; X11 sessions as before\n"
                "(never Xwayland's empty root window).\n"
                "KOLBRIX_CAPTURE=wlroots|portal|x11 forces one. Under Wayland the screen is counted\n"
                "in logical pixels (--geometry too) and the picture has the real pixels of the\n"
                "densest monitor it covers: a desktop of 1424 x 768 whose densest monitor has scale\n"
                "2 gives 2848 x 1536 pixels.\n"
                "\n"
                "Exit status: 0 when all went well, 1 when the capture or the write failed (OUTPUT:\n"
                "message on standard error), 2 for a usage error.\n"),
             out);
}

// The cli:: prefix is needed because this function hides the two-argument one of the same name.
int UsageError(const std::string& message) { return cli::UsageError(kProgram, message); }

// The capture tool's manual page or completions, for the build.
std::optional<int> PrintDocument(const std::vector<std::string>& args) {
  // The table binds to this scratch run, which lives until the document is printed. An empty
  // result tells Main to go on with a normal run.
  TCaptureRun run;
  return PrintRequestedDocument(
      args, {.Program = kProgram,
             .Summary = Tr("capture the screen or the active window into a picture file or onto the clipboard"),
             .PrintUsage = PrintUsage,
             .OptionTables = {CaptureOptions(run)},
             .Modes = {"screen", "window", "client"},
             .ReadsFiles = false});
}

std::optional<screen::TCaptureMode> ParseMode(const std::string& word) {
  if (word == "screen") return screen::cmScreen;
  if (word == "window") return screen::cmActiveWindow;
  if (word == "client") return screen::cmClientArea;
  return std::nullopt;
}

// The capture the run asks for; raises an Exception when it has nothing to take.
void TakeCapture(TScreenCapture& backend, const screen::TCaptureRequest& request, formats::TBitmap& capture) {
  // The three outcomes are told apart in this order: no result means no window, an empty Source a
  // window off the screen, an empty Area a geometry outside the capture. Source comes before Area
  // so that --geometry is not blamed for a window that cannot be seen.
  const std::optional<screen::TCaptured> captured = screen::Capture(backend, request, capture);
  if (!captured) throw formats::Exception(Tr("no window is in the foreground"));
  if (captured->Source.IsEmpty()) throw formats::Exception(Tr("the window in the foreground lies off the screen"));
  if (captured->Area.IsEmpty()) throw formats::Exception(Tr("--geometry lies outside the captured area"));
}

// The file the capture is written to: OUTPUT, or a temporary file for standard output.
std::string TargetFile(const TCaptureRun& run, std::unique_ptr<TTemporaryFile>& written) {
  // For a plain file, written stays null, and Capture later reads that as "nothing left to copy".
  // The caller owns the temporary file, which has to outlast the name returned here.
  if (!IsStandardStream(run.Output) && !run.Clipboard) return run.Output;
  written = std::make_unique<TTemporaryFile>(run.Format);
  return written->Name();
}

// Usage errors are settled first, with exit status 2; failures from the folder check onwards
// arrive as exceptions and end in FileFailed with status 1.
int Capture(TCaptureRun& run) {
  const bool toStream = IsStandardStream(run.Output) || run.Clipboard;
  if (toStream && run.Format.empty()) run.Format = "png";
  if (!toStream && !run.Format.empty())
    return UsageError(Tr("--format chooses the writer of - as OUTPUT; name the file with its extension instead"));
  // The lookup goes by file name, so a bare format is dressed up as one: "png" is looked up as
  // "file.png".
  const formats::TFormatDescriptor* writer = FindOutputWriter(toStream ? "file." + run.Format : run.Output);
  if (!writer) return UsageError(NoWriterFor(toStream ? "." + run.Format : run.Output));
  // The clipboard run skips this check because it writes nothing to standard output.
  if (const std::string refusal = toStream && !run.Clipboard ? StandardOutputRefusal() : ""; !refusal.empty())
    return UsageError(refusal);
  // Declared outside the try block so that the temporary file exists until the function returns,
  // after it has been copied or offered.
  std::unique_ptr<TTemporaryFile> written;
  try {
    // What can be known before the wait is checked before it: the folder and the session.
    const std::filesystem::path folder = std::filesystem::path(run.Output).parent_path();
    // With an error code, is_directory returns false instead of throwing, so a path that cannot be
    // examined gets the same message as a missing folder. A bare name, "-" and "clipboard" have no
    // parent path and skip the check.
    std::error_code failed;
    if (!folder.empty() && !std::filesystem::is_directory(folder, failed))
      throw formats::Exception(FormatText(Tr("no such folder: %s"), folder.c_str()));
    TScreenCapture& backend = screen::SessionCapture();
    std::this_thread::sleep_for(std::chrono::milliseconds(run.Delay));
    formats::TBitmap capture;
    TakeCapture(backend, run.Request, capture);
    formats::TWriteOptions options;
    // The two PNG settings are set whichever writer was chosen; quality is added only when the
    // user gave it.
    options.Set(formats::PngDeflateLevel().Name, kCapturePngLevel);
    options.Set(formats::PngRowFilter().Name, kCapturePngFilter);
    if (run.Quality) options.Set("quality", *run.Quality);
    // TargetFile runs as part of this call and fills written, which the steps below depend on.
    writer->Write(capture, TargetFile(run, written), options, ToolWriteContext());
    if (run.Clipboard) {
      if (const std::string refusal = OfferOnClipboard(written->Name()); !refusal.empty())
        throw formats::Exception(refusal);
    } else if (written) {
      CopyToStandardOutput(written->Name());
    }
  } catch (const std::exception& e) {
    return FileFailed(run.Output, e.what());
  }
  return kExitOk;
}

int Main(int argc, char** argv) {
  formats::SpeakTheUsersLanguage();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::optional<int> status = PrintDocument(args)) return *status;
  if (AsksForHelp(args)) {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (AsksForVersion(args)) return PrintVersion(kProgram);
  TCaptureRun run;
  // The handlers write into run while the line is parsed, so the fields of run are meaningful only
  // after this call, and the operand count can depend on Clipboard.
  const TParsedLine line = ParseOptions(CaptureOptions(run), args);
  if (!line.Error.empty()) return UsageError(line.Error);
  if (line.Operands.size() != (run.Clipboard ? 1u : 2u))
    return UsageError(run.Clipboard ? Tr("--clipboard takes a mode and no OUTPUT") : Tr("expected a mode and OUTPUT"));
  // Replaces whatever --format gave, because the clipboard offers its data as image/png.
  if (run.Clipboard) run.Format = "png";
  const std::optional<screen::TCaptureMode> mode = ParseMode(line.Operands[0]);
  if (!mode)
    return UsageError(FormatText(Tr("the mode is screen, window or client, not %s"), line.Operands[0].c_str()));
  run.Request.Mode = *mode;
  // The substitute name has no folder part, so the folder check in Capture passes over it.
  run.Output = run.Clipboard ? "clipboard" : line.Operands[1];
  return Capture(run);
}

}  // namespace

}  // namespace kolbrix::cli

int main(int argc, char** argv) { return kolbrix::cli::Main(argc, argv); }
