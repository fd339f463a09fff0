#pragma once

#include "formats/core/Graphic.h"

namespace kolbrix::view {

// The layout settings of an image view that decide where its picture is drawn.
struct TViewLayout {
  bool Stretch = false;
  bool Proportional = false;
  bool Center = false;
  int ZoomX = 100;  // per cent of the picture's natural width
  int ZoomY = 100;  // per cent of the picture's natural height
};

// The rectangle, in client coordinates, into which a picture of the given natural size is
// stretched when a view of the given client size paints it. An empty picture has size 0 x 0.
// The result may reach outside the client area; painting clips it.
formats::TRect DrawRect(const TViewLayout& layout, int pictureWidth, int pictureHeight, int clientWidth,
                        int clientHeight);

}  // namespace kolbrix::view
