#include <cstddef>
#include <cstdint>

#include "formats/core/Bitmap.h"
#include "formats/core/FormatHost.h"
#include "formats/core/Exceptions.h"
#include "formats/jpeg/JpegImage.h"
#include "formats/core/Streams.h"

using namespace kolbrix::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures the fuzzer makes stay small; larger ones are refused by the bitmap.
  FormatHost().PixelBufferLimit = 64 << 20;
  TMemoryStream stream(data, size);
  TJPEGImage jpeg;
  // The last byte chooses the decoding settings.
  const uint8_t settings = size ? data[size - 1] : 0;
  jpeg.SetScale(static_cast<TJPEGScale>(settings & 3));
  jpeg.SetPixelFormat(settings & 4 ? jf8Bit : jf24Bit);
  jpeg.SetPerformance(settings & 8 ? jpBestSpeed : jpBestQuality);
  jpeg.SetProgressiveDisplay(settings & 16);
  jpeg.SetSmoothing(settings & 32);
  try {
    jpeg.LoadFromStream(stream);
    if (settings & 64) jpeg.SetGrayscale(true);
    jpeg.DIBNeeded();
  } catch (const Exception&) {
  }
  return 0;
}
