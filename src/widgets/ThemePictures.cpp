#include "widgets/ThemePictures.h"

#include <QDir>
#include <QFileInfo>

#include "widgets/Artwork.h"

namespace kolbrix::widgets {

namespace {

const char* const kThemeFolder = "/usr/share/icons/Adwaita";

// The theme's own size nearest above the wanted one, so that reductions stay sharp.
int ThemeSize(int size) {
  for (int themeSize : {16, 24, 32, 48})
    if (themeSize >= size) return themeSize;
  return 48;
}

// The file of a picture in the theme: in whichever of the size's folders holds it (actions,
// devices, ui ...), the flat symbolic drawing before the older coloured one.
QString ThemeFile(const QString& name, int themeSize) {
  const QDir sizeFolder(QStringLiteral("%1/%2x%2").arg(QLatin1String(kThemeFolder)).arg(themeSize));
  const QStringList contexts = sizeFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& file : {name + QStringLiteral("-symbolic.symbolic.png"), name + QStringLiteral(".png")})
    for (const QString& context : contexts)
      if (const QString path = sizeFolder.filePath(context + QLatin1Char('/') + file); QFileInfo::exists(path))
        return path;
  return {};
}

}  // namespace

QPixmap ThemePicture(const QString& name, int size) {
  // The theme has no picture that says "drag a zone open": the program draws its own.
  if (name == QLatin1String(kZoneSelection)) return ZoneSelectionPicture(size);
  if (const QString path = ThemeFile(name, ThemeSize(size)); !path.isEmpty()) {
    QPixmap picture(path);
    if (picture.width() == size) return picture;
    return picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  QPixmap blank(size, size);
  blank.fill(Qt::transparent);
  return blank;
}

}  // namespace kolbrix::widgets
