#pragma once

#include <memory>

#include "formats/core/ReadContext.h"
#include "formats/core/RowReader.h"

namespace kolbrix::formats {

class TStream;

// Opens a PNG file to be read row by row where its rows, taken in turn, are the picture a whole
// read converts to a bitmap: colour with or without alpha, 8 bits a sample, not interlaced, and
// no chunk that changes the pixels (gamma, colour profile, orientation, transparency key, palette).
// Alpha is composed onto white, as the view shows it. Returns none for any other file, and for a
// file whose chunks a whole read would refuse, which that read then tells.
std::unique_ptr<TRowReader> OpenPngRows(TStream& stream, const TReadContext& context);

}  // namespace kolbrix::formats
