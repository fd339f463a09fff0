#pragma once

#include "formats/jpeg/JpegImage.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::app {

// Where the view shows a large JPEG photograph reduced to half its size or less, a first picture
// of it comes from libjpeg's scaled decoding, several times faster than the whole picture: at
// the smallest scale that still has at least the pixels the view draws, so that it never shows
// less than the whole picture would. It becomes the document's original, with the view's
// effects, and is painted at once; the caller then puts the whole picture in its place. Returns
// whether a first picture was shown: none where the view shows the photograph at 1:1, or where
// it reduces it less than half.
bool ShowReducedFirst(formats::TJPEGImage& jpeg, widgets::TImageColorizer& view);

}  // namespace kolbrix::app
