#pragma once

#include <QPixmap>
#include <QString>

namespace kolbrix::widgets {

// A picture of the desktop's freely licensed icon theme (Adwaita) at a size; a blank picture when
// the theme lacks it.
QPixmap ThemePicture(const QString& name, int size);

}  // namespace kolbrix::widgets
