#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/core/Bitmap.h"
#include "platform/SaneLibrary.h"

namespace kolbrix::scan {

// One frame of a scanned picture as the device delivered it.
struct TScanFrame {
  platform::TSaneFrameFormat Format;
  std::vector<uint8_t> Data;
};

// The bitmap of one scanned picture: a grey or a colour frame, or the red, green and blue frames
// of a three-pass scan. One-bit grey gives a black-and-white bitmap, other grey a grey-level
// bitmap, colour a 24-bit bitmap; 16-bit samples keep their high byte. A device that did not
// know the height gives as many rows as arrived. Throws EInvalidGraphic for frames that do not
// make a picture.
std::unique_ptr<formats::TBitmap> ScanBitmap(const std::vector<TScanFrame>& frames);

}  // namespace kolbrix::scan
