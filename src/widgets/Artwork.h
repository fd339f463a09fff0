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

}  // namespace kolbrix::widgets
