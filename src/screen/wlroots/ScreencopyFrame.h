#pragma once

#include "formats/core/Bitmap.h"
#include "screen/wlroots/WaylandConnection.h"

namespace kolbrix::screen::wlroots {

// Copies into frame the next frame of a part of one output (in logical coordinates relative to the
// output's top-left corner) through wlroots' screen copy, in the output's own pixels: a part of
// 100 x 50 on an output of scale 2 gives 200 x 100 pixels. cursor asks the compositor to draw
// the cursor in. Raises EWaylandError when the compositor refuses or offers no format this
// program reads.
void CopyOutputFrame(TWaylandConnection& connection, const TWaylandOutput& output, const formats::TRect& part,
                     bool cursor, formats::TBitmap& frame);

}  // namespace kolbrix::screen::wlroots
