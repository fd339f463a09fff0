#pragma once

#include <string>

#include "formats/core/Bitmap.h"
#include "screen/core/DesktopShell.h"

namespace kolbrix::capture {

// Hides the desktop's windows of the kind (its icons, its docks and panels) when one of them
// shows, else shows them all again. Without a desktop shell, or without such windows, nothing
// happens.
void ToggleDesktopWindows(screen::TDesktopWindows kind);

// The path of the wallpaper the desktop's settings name; empty when they name none.
std::string ReadWallpaper();

// Removes the running desktop's wallpaper, or puts the one the settings name back: the first use
// removes it, the next shows it again, and so on; the settings are never written. editWallpaper
// holds the path put back last, empty while the wallpaper is removed. Removing it keeps in
// removedWallpaper what the desktop showed, whoever had set it; that picture comes back when the
// settings name no picture that can be read, and removedWallpaper is empty again. Failures change
// nothing and say nothing.
void ToggleWallpaper(std::string& editWallpaper, formats::TBitmap& removedWallpaper);

}  // namespace kolbrix::capture
