// Decodes with the settings the last byte chooses; a file cut short decodes with a warning.
#include "FuzzTarget.h"
#include "formats/jpeg/JpegImage.h"

using namespace kolbrix::formats;

KOLBRIX_FUZZ_TARGET(Jpeg) {
  TMemoryStream stream(data, size);
  TJPEGImage jpeg;
  const uint8_t settings = size ? data[size - 1] : 0;
  jpeg.SetScale(static_cast<TJPEGScale>(settings & 3));
  jpeg.SetPixelFormat(settings & 4 ? jf8Bit : jf24Bit);
  jpeg.SetPerformance(settings & 8 ? jpBestSpeed : jpBestQuality);
  jpeg.SetProgressiveDisplay(settings & 16);
  jpeg.SetSmoothing(settings & 32);
  try {
    jpeg.LoadFromStream(stream, kolbrix::fuzz::SmallPictures());
    if (settings & 64) jpeg.SetGrayscale(true);
    jpeg.ReadWarning();
  } catch (const Exception&) {
  }
  return 0;
}
