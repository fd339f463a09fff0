#pragma once

#include "formats/core/Bitmap.h"
#include "screen/wlroots/WaylandConnection.h"

namespace kolbrix::screen::wlroots {

// Copies into picture a rectangle of the desktop (logical coordinates) from every output it covers, each part
// at its output's place. The picture has the pixels of the densest output among them: a
// rectangle of 100 x 50 that lies on an output of scale 2 gives 200 x 100 pixels, and parts on
// outputs of a smaller scale are enlarged to match (each pixel repeated). Parts no output
// covers are black. Raises EWaylandError when the rectangle meets no output.
void CopyDesktopRect(TWaylandConnection& connection, const formats::TRect& rect, bool cursor,
                     formats::TBitmap& picture);

}  // namespace kolbrix::screen::wlroots
