/*
 * Starts a private sway or takes over the one the environment names, then runs commands and
 * inspects windows and pixels inside it. Both constructors fill the same strings: display, socket,
 * runtime folder and bus. Environment() turns them into a command prefix for Run() and Output(),
 * on which FocusedWindow(), WindowsTitled() and Grim() rest, while Enter() puts them into this
 * process. An empty display means the session did not start, an empty bus that there is none to
 * pass on.
 */
#include "support/SwaySession.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "support/TestSupport.h"

namespace kolbrix::test {

TSwaySession::TSwaySession(const std::string& outputs, bool portal) {
  std::vector<std::string> settings;
  if (!outputs.empty()) settings.push_back("KOLBRIX_SWAY_OUTPUTS=" + outputs);
  if (portal) settings.push_back("KOLBRIX_SWAY_PORTAL=1");
  // An unset or empty bus address is printed as "none", so the fourth line has text even without a
  // bus.
  session_ = std::make_unique<TScriptSession>(
      KOLBRIX_SWAY_SCRIPT,
      "printf '%s\\n%s\\n%s\\n%s\\n' \"$WAYLAND_DISPLAY\" \"$SWAYSOCK\" \"$XDG_RUNTIME_DIR\" "
      "\"${DBUS_SESSION_BUS_ADDRESS:-none}\"",
      "KOLBRIX_SWAY_", settings, 4);
  const std::vector<std::string>& lines = session_->Lines();
  // With fewer than four lines the strings stay empty, and so Started() returns false.
  if (lines.size() < 4) return;
  waylandDisplay_ = lines[0];
  swaySocket_ = lines[1];
  runtimeDir_ = lines[2];
  if (lines[3] != "none") bus_ = lines[3];
}

namespace {

// Makes text one word for the shell. A single quote inside closes the word, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

TSwaySession::TSwaySession(TCurrent) {
  const auto setting = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
  waylandDisplay_ = setting("WAYLAND_DISPLAY");
  swaySocket_ = setting("SWAYSOCK");
  runtimeDir_ = setting("XDG_RUNTIME_DIR");
  bus_ = setting("DBUS_SESSION_BUS_ADDRESS");
}

std::string TSwaySession::Environment() const {
  // Without a bus the variable is removed, so that a command does not inherit the address this
  // process has.
  return std::string("env -u DISPLAY") + (bus_.empty() ? " -u DBUS_SESSION_BUS_ADDRESS" : "") +
         " WAYLAND_DISPLAY=" + Quoted(waylandDisplay_) + " SWAYSOCK=" + Quoted(swaySocket_) +
         " XDG_RUNTIME_DIR=" + Quoted(runtimeDir_) + " XDG_SESSION_TYPE=wayland" +
         (bus_.empty() ? "" : " DBUS_SESSION_BUS_ADDRESS=" + Quoted(bus_));
}

void TSwaySession::Enter() const {
  unsetenv("DISPLAY");
  setenv("WAYLAND_DISPLAY", waylandDisplay_.c_str(), 1);
  setenv("SWAYSOCK", swaySocket_.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  if (bus_.empty())
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  else
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
}

int TSwaySession::Run(const std::string& command) const {
  // Quoting hands the whole command to the inner sh, so its pipes and variables are handled inside
  // the session's environment.
  return test::Run(Environment() + " sh -c " + Quoted(command));
}

std::string TSwaySession::Output(const std::string& command) const {
  return test::Output(Environment() + " sh -c " + Quoted(command));
}

// sway's "rect" leaves the title bar out (deco_rect holds it); "window_rect" is the content,
// relative to "rect". Read with Debian's Python as an independent reader of the JSON.
std::optional<TSwaySession::TWindowRects> TSwaySession::FocusedWindow() const {
  // The title bar sits above "rect", so its height is taken from y and added to the height: y 30,
  // height 500 and a bar of 20 give a frame at 10 of height 520.
  const std::string script =
      "import json, sys\n"
      "def walk(n):\n"
      "  if n.get('focused') and n.get('type') in ('con', 'floating_con'):\n"
      "    r, w, d = n['rect'], n['window_rect'], n['deco_rect']\n"
      "    print(r['x'], r['y'] - d['height'], r['width'], r['height'] + d['height'],\n"
      "          r['x'] + w['x'], r['y'] + w['y'], w['width'], w['height'])\n"
      "  for c in n['nodes'] + n['floating_nodes']: walk(c)\n"
      "walk(json.load(sys.stdin))\n";
  std::istringstream numbers(Output("swaymsg -r -t get_tree | /usr/bin/python3 -c " + Quoted(script)));
  // Without a focused window the script prints nothing, and the first extraction fails.
  int v[8];
  for (int& number : v)
    if (!(numbers >> number)) return std::nullopt;
  return TWindowRects{formats::Bounds(v[0], v[1], v[2], v[3]), formats::Bounds(v[4], v[5], v[6], v[7])};
}

std::vector<formats::TRect> TSwaySession::WindowsTitled(const std::string& title) const {
  const std::string script =
      "import json, sys\n"
      "def walk(n):\n"
      "  if n.get('name') == sys.argv[1] and n.get('type') in ('con', 'floating_con'):\n"
      "    r = n['rect']\n"
      "    print(r['x'], r['y'], r['width'], r['height'])\n"
      "  for c in n['nodes'] + n['floating_nodes']: walk(c)\n"
      "walk(json.load(sys.stdin))\n";
  std::istringstream numbers(
      Output("swaymsg -r -t get_tree | /usr/bin/python3 -c " + Quoted(script) + " " + Quoted(title)));
  std::vector<formats::TRect> rects;
  int x, y, width, height;
  while (numbers >> x >> y >> width >> height) rects.push_back(formats::Bounds(x, y, width, height));
  return rects;
}

TRgbImage TSwaySession::Grim(const std::string& options) const {
  const std::string picture = TempPath("grim.png");
  // The options go in unquoted, so that the shell splits them into separate arguments.
  if (Run("grim " + options + " " + picture) != 0) return {};
  return DecodeWithImageMagick(picture);
}

std::string GrimGeometry(const formats::TRect& rect) {
  return "-g '" + std::to_string(rect.Left) + "," + std::to_string(rect.Top) + " " + std::to_string(rect.Width()) +
         "x" + std::to_string(rect.Height()) + "'";
}

TRgbImage HalfSize(const TRgbImage& image) {
  // Integer division drops an odd last row or column: 5 x 3 pixels become 2 x 1, taken from (0, 0)
  // and (2, 0).
  TRgbImage half{image.Width / 2, image.Height / 2, {}};
  for (int y = 0; y < half.Height; ++y)
    for (int x = 0; x < half.Width; ++x) {
      const std::vector<uint8_t> pixel = RgbAt(image, x * 2, y * 2);
      half.Rgb.insert(half.Rgb.end(), pixel.begin(), pixel.end());
    }
  return half;
}

}  // namespace kolbrix::test
