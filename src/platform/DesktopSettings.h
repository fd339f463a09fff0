#pragma once

#include <string>

namespace kolbrix::platform {

// The wallpaper the desktop's settings name (GSettings, org.gnome.desktop.background
// picture-uri) as a file path, or the text as it stands when it is not a local file; empty when
// the desktop has no such setting.
std::string WallpaperSetting();

}  // namespace kolbrix::platform
