#include "capture/DesktopToggles.h"

#include <exception>

#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Picture.h"
#include "platform/BitmapImage.h"
#include "platform/DesktopSettings.h"
#include "platform/WindowFileContexts.h"
#include "screen/SessionBackend.h"

namespace kolbrix::capture {

namespace {

// The picture a wallpaper file holds; false when there is none or it cannot be read.
bool ReadWallpaperPicture(const std::string& path, formats::TBitmap& bitmap) {
  if (path.empty()) return false;
  try {
    formats::TPicture picture;
    picture.LoadFromFile(path, platform::WindowReadContext());
    if (!picture.Graphic() || picture.Graphic()->Empty()) return false;
    formats::TBitmap scratch;
    bitmap.Assign(platform::BitmapOf(*picture.Graphic(), scratch));
    return true;
  } catch (const std::exception&) {
    return false;  // a missing or broken file
  }
}

// Removes the wallpaper, keeping what the desktop showed.
void RemoveWallpaper(screen::TDesktopShell& shell, formats::TBitmap& removedWallpaper) {
  formats::TBitmap shown;
  shell.ShownWallpaper(shown);
  shell.SetWallpaper(nullptr);
  removedWallpaper.Assign(shown);
}

// Shows the settings' wallpaper, or what the desktop showed before it was removed.
void RestoreWallpaper(screen::TDesktopShell& shell, const std::string& path, formats::TBitmap& removedWallpaper) {
  formats::TBitmap picture;
  if (ReadWallpaperPicture(path, picture))
    shell.SetWallpaper(&picture);
  else if (!removedWallpaper.Empty())
    shell.SetWallpaper(&removedWallpaper);
  removedWallpaper.SetSize(0, 0);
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

void ToggleWallpaper(std::string& editWallpaper, formats::TBitmap& removedWallpaper) {
  const std::string remembered = editWallpaper;
  const std::string current = ReadWallpaper();
  editWallpaper = remembered != current ? current : std::string();
  screen::TDesktopShell* shell = screen::SessionShell();
  if (!shell) return;
  try {
    // Without a wallpaper in the settings the toggle still alternates: what it removed comes back.
    if (editWallpaper.empty() && removedWallpaper.Empty())
      RemoveWallpaper(*shell, removedWallpaper);
    else
      RestoreWallpaper(*shell, editWallpaper, removedWallpaper);
  } catch (const std::exception&) {
    // No X11 desktop, a display that went away: the desktop stays as it was.
  }
}

}  // namespace kolbrix::capture
