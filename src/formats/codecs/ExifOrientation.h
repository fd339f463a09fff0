#pragma once

#include <cstddef>
#include <cstdint>

namespace kolbrix::formats {

// The Orientation (tag 274) of the first directory of an EXIF block, 1 to 8 as TIFF numbers them
// (1: rows top to bottom, columns left to right). The block is a TIFF header and directory,
// optionally after the "Exif\0\0" of a JPEG APP1 segment. 1 when the block states none or no valid
// one, or cannot be read.
int ExifOrientation(const uint8_t* data, size_t size);

enum THeifMirror { hmNone, hmTopBottom, hmLeftRight };

// The EXIF orientation that shows a HEIF or AVIF picture as its transforms do: first turned
// anticlockwise by quarterTurns (irot), then mirrored (imir).
int OrientationOfTransforms(int quarterTurns, THeifMirror mirror);

}  // namespace kolbrix::formats
