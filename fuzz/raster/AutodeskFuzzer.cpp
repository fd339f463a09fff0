#include <cstddef>
#include <cstdint>

#include "formats/raster/AutodeskReader.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FormatHost.h"
#include "formats/core/Streams.h"

using namespace kolbrix::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures the fuzzer makes stay small; larger ones are refused by the bitmap.
  FormatHost().PixelBufferLimit = 64 << 20;
  TMemoryStream stream(data, size);
  TAutodeskGraphic reader;
  try {
    reader.LoadFromStream(stream);
  } catch (const Exception&) {
  }
  return 0;
}
