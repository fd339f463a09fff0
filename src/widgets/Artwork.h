#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The program's own pictures, drawn in code.
namespace kolbrix::widgets {

// A faint lens with its aperture blades, for the background of the information windows.
QPixmap LensEmblem(int size, QColor tint);
// The program's name as a logo, on a transparent ground.
QPixmap KolbrixLogo(QSize size);
// A small sample picture with the name of an image format in its corner; the index (0 ... 7)
// chooses the scene.
QPixmap FormatSample(int index, const QString& formatName, QSize size);
// A dotted rectangle dragged open by a cross-hair at its corner: the region capture's picture,
// in the dark grey of the icon theme's flat pictures.
QPixmap ZoneSelectionPicture(int size);

}  // namespace kolbrix::widgets
