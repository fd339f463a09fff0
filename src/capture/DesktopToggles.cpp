#include "capture/DesktopToggles.h"

#include <exception>

#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Picture.h"
#include "platform/BitmapImage.h"
#include "platform/DesktopSettings.h"
#include "screen/SessionBackend.h"

namespace kolbrix::capture {

namespace {

// The running desktop's wallpaper from a file, or none for an empty path.
void SetDesktopWallpaper(const std::string& path) {
  screen::TDesktopShell* shell = screen::SessionShell();
  if (!shell) return;
  if (path.empty()) {
    shell->SetWallpaper(nullptr);
    return;
  }
  formats::TPicture picture;
  picture.LoadFromFile(path);
  if (!picture.Graphic()) return;
  formats::TBitmap scratch;
  shell->SetWallpaper(&platform::BitmapOf(*picture.Graphic(), scratch));
}

}  // namespace

void ToggleDesktopWindows(screen::TDesktopWindows kind) {
  screen::TDesktopShell* shell = screen::SessionShell();
  if (!shell) return;
  try {
    shell->ToggleWindows(kind);
  } catch (const formats::Exception&) {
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
