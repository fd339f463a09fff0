#pragma once

#include <string>

namespace kolbrix::capture {

// The kinds of desktop windows the toggles hide and show again.
extern const char* const kDesktopIcons;  // the window that shows the desktop's icons
extern const char* const kTaskbar;       // docks and panels

// Hides the desktop's windows of the kind when one of them shows, else shows them all again.
// Without an X11 desktop, or without such windows, nothing happens.
void ToggleDesktopWindows(const char* kind);

// The path of the wallpaper the desktop's settings name; empty when they name none.
std::string ReadWallpaper();

// Removes the running desktop's wallpaper, or puts the one the settings name back: the first use
// removes it, the next shows it again, and so on; the settings are never written. editWallpaper
// holds the path put back last, empty while the wallpaper is removed. Failures change nothing
// and say nothing.
void ToggleWallpaper(std::string& editWallpaper);

}  // namespace kolbrix::capture
