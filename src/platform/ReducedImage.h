#pragma once

#include <QImage>
#include <QSize>

namespace kolbrix::platform {

// The picture reduced or enlarged to size, smoothly, with area averaging when it is reduced; an
// 8-bit indexed or 24-bit picture reduced to half or less is never copied whole on the way.
QImage ReducedImage(const QImage& source, QSize size);

}  // namespace kolbrix::platform
