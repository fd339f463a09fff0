#pragma once

#include <cstdint>
#include <string>

#include "formats/core/Graphic.h"

namespace kolbrix::app {

// The centre of a rectangle, halves truncated toward zero, packed as two 16-bit numbers: x in the
// low half, y in the high half.
uint32_t PackedCentre(const formats::TRect& bounds);

// Where the folder browser of the given size goes when it opens: centred on the packed centre,
// its x and y computed in 16 bits, then kept inside the work area's right and bottom edges and
// never left of or above the screen's origin.
formats::TPoint BrowserPosition(uint32_t packedCentre, int width, int height, const formats::TRect& workArea);

// Shows the folder browser, centred over bounds (screen coordinates), modally. True, with the
// chosen folder, when the user chose one.
bool BrowseForFolderCentred(const std::string& title, const formats::TRect& bounds, std::string& folder);

}  // namespace kolbrix::app
