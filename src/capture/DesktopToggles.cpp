#include "capture/DesktopToggles.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"
#include "platform/BitmapImage.h"
#include "platform/DesktopSettings.h"
#include "screen/x11/DesktopDisplay.h"
#include "screen/x11/RootBackground.h"
#include "screen/x11/X11Windows.h"

namespace kolbrix::capture {

const char* const kDesktopIcons = "_NET_WM_WINDOW_TYPE_DESKTOP";
const char* const kTaskbar = "_NET_WM_WINDOW_TYPE_DOCK";

namespace {

// The running desktop's wallpaper from a file, or none for an empty path.
void SetDesktopWallpaper(const std::string& path) {
  if (path.empty()) {
    screen::x11::SetRootBackground(nullptr);
    return;
  }
  formats::TPicture picture;
  picture.LoadFromFile(path);
  if (!picture.Graphic()) return;
  formats::TBitmap scratch;
  screen::x11::SetRootBackground(&platform::BitmapOf(*picture.Graphic(), scratch));
}

}  // namespace

void ToggleDesktopWindows(const char* kind) {
  screen::x11::TXcbConnection* connection = screen::x11::DesktopConnection();
  if (!connection) return;
  try {
    screen::x11::TX11Windows windows(*connection);
    const std::vector<xcb_window_t> found = windows.WindowsOfType(kind);
    const bool shown = std::any_of(found.begin(), found.end(), [&](xcb_window_t w) { return windows.IsShown(w); });
    for (xcb_window_t window : found) windows.Show(window, !shown);
  } catch (const screen::x11::EX11Error&) {
    // A window that went meanwhile, a display that went away: nothing to say.
  }
}

std::string ReadWallpaper() { return platform::WallpaperSetting(); }

void ToggleWallpaper(std::string& editWallpaper) {
  const std::string remembered = editWallpaper;
  const std::string current = ReadWallpaper();
  editWallpaper = remembered != current ? current : std::string();
  try {
    SetDesktopWallpaper(editWallpaper);
  } catch (const std::exception&) {
    // A picture that cannot be read, no X11 desktop: the desktop stays as it was.
  }
}

}  // namespace kolbrix::capture
