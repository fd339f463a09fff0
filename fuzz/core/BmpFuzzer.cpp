#include <cstddef>
#include <cstdint>

#include "formats/core/Bitmap.h"
#include "formats/core/FormatHost.h"
#include "formats/core/BmpCodec.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"

using namespace kolbrix::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures the fuzzer makes stay small; larger ones are refused by the bitmap.
  FormatHost().PixelBufferLimit = 64 << 20;
  TMemoryStream stream(data, size);
  TBitmap bitmap;
  try {
    bitmap.LoadFromStream(stream);
    // What was read is written and read again.
    TMemoryStream written;
    bitmap.SaveToStream(written);
    written.SetPosition(0);
    bitmap.LoadFromStream(written);
  } catch (const Exception&) {
  }
  // The same bytes as a clipboard bitmap, without the file header.
  try {
    ReadDib(data, size, bitmap);
  } catch (const Exception&) {
  }
  return 0;
}
