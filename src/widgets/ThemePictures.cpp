#include "widgets/ThemePictures.h"

#include <QFileInfo>
#include <QPainter>

namespace kolbrix::widgets {

namespace {

const char* const kThemeFolder = "/usr/share/icons/Adwaita";
const char* const kContexts[] = {"actions", "devices", "legacy", "places", "apps", "status", "mimetypes"};

// The theme's own size nearest above the wanted one, so that reductions stay sharp.
int ThemeSize(int size) {
  for (int themeSize : {16, 24, 32, 48})
    if (themeSize >= size) return themeSize;
  return 48;
}

}  // namespace

QPixmap ThemePicture(const QString& name, int size) {
  const int themeSize = ThemeSize(size);
  for (const char* context : kContexts) {
    const QString path = QStringLiteral("%1/%2x%2/%3/%4-symbolic.symbolic.png")
                             .arg(QLatin1String(kThemeFolder))
                             .arg(themeSize)
                             .arg(QLatin1String(context), name);
    if (QFileInfo::exists(path)) {
      QPixmap picture(path);
      if (picture.width() == size) return picture;
      return picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
  }
  QPixmap blank(size, size);
  blank.fill(Qt::transparent);
  return blank;
}

}  // namespace kolbrix::widgets
