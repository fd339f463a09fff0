#pragma once

#include <QPixmap>
#include <QString>

namespace kolbrix::widgets {

// The name of the program's own region capture picture among the theme's.
constexpr const char* kZoneSelection = "kolbrix-select-zone";

// A picture of the desktop's freely licensed icon theme (Adwaita) at a size, or the program's own
// drawing for kZoneSelection; a blank picture when the theme lacks it.
QPixmap ThemePicture(const QString& name, int size);

}  // namespace kolbrix::widgets
