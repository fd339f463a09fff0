#include <cstddef>
#include <cstdint>

#include "formats/core/Bitmap.h"
#include "formats/core/FormatHost.h"
#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "formats/icon/IconGraphic.h"
#include "formats/core/Streams.h"

using namespace kolbrix::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures the fuzzer makes stay small; larger ones are refused by the bitmap.
  FormatHost().PixelBufferLimit = 64 << 20;
  TMemoryStream stream(data, size);
  TIcon icon;
  try {
    icon.LoadFromStream(stream);
    TBitmap canvas(40, 24, pf24bit);
    canvas.Canvas().StretchDraw(Rect(-3, -2, 45, 20), icon);
  } catch (const Exception&) {
  }
  return 0;
}
