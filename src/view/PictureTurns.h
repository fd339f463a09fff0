#pragma once

#include "formats/core/Picture.h"

namespace kolbrix::view {

enum TMirrorKind { mkLeftRight, mkTopBottom };

// Turns the source's graphic by a quarter turn, clockwise for +90 and anticlockwise for -90, or
// by a half turn for 180, into a new 24-bit bitmap that the target receives; source and target
// may be one holder. An empty source gives an empty bitmap.
void RotateBitmap(int angle, const formats::TPicture& source, formats::TPicture& target);

// Mirrors the picture's graphic, which keeps its own class: it takes the mirrored 24-bit pixels
// through its own assignment. An empty picture is left alone.
void MirrorPicture(formats::TPicture& picture, TMirrorKind kind);

}  // namespace kolbrix::view
