#pragma once

#include <functional>

#include <QPoint>
#include <QRect>

class QWidget;

namespace kolbrix::platform {

// Where a window's frame goes, given the frame's current rectangle on the screen.
using TFramePlacement = std::function<QPoint(const QRect& frame)>;

// Places the window's frame each time the window shows, or at its first showing only. The window
// manager alone knows the size of the frame it puts around a window, so the window is placed
// again once it is framed.
void PlaceOnShow(QWidget& window, TFramePlacement placement, bool everyShowing = true);

// A window's frame, decorations included. Before the window manager has framed a window, its
// frame is taken to be as wide as the main window's.
QRect FrameOf(const QWidget& window);

// Where a window of the given frame lies centred over another window's frame.
QPoint CentredOver(const QRect& frame, const QRect& over);

// The nearest place to position where a frame of that size lies inside the area; a frame larger
// than the area keeps its top-left corner in it.
QPoint KeptInside(QPoint position, QSize size, const QRect& area);

}  // namespace kolbrix::platform
