#include <cstddef>
#include <cstdint>

#include "formats/core/Bitmap.h"
#include "formats/core/FormatHost.h"
#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "formats/png/PngCodec.h"
#include "formats/core/Streams.h"

using namespace kolbrix::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures the fuzzer makes stay small; larger ones are refused by the bitmap.
  FormatHost().PixelBufferLimit = 64 << 20;
  TMemoryStream stream(data, size);
  TPNGObject png;
  try {
    png.LoadFromStream(stream);
  } catch (const Exception&) {
  }
  if (png.Empty()) return 0;
  // Whatever was read must draw, convert and save.
  try {
    TBitmap canvas(37, 23, pf24bit);
    png.Draw(canvas.Canvas(), Rect(-3, 2, 40, 19));
    TBitmap bitmap;
    bitmap.Assign(png);
    TBitmap opacity;
    png.GetOpacity(opacity);
    TMemoryStream saved;
    png.SaveToStream(saved);
  } catch (const Exception&) {
  }
  return 0;
}
