// The BMP file reader, and the same bytes as a clipboard bitmap (a DIB without the file header).
#include "FuzzTarget.h"
#include "formats/core/Bitmap.h"
#include "formats/core/BmpCodec.h"

using namespace kolbrix::formats;

KOLBRIX_FUZZ_TARGET(Bmp) {
  kolbrix::fuzz::ReadWith<TBitmap>(data, size);
  try {
    TBitmap bitmap;
    ReadDib(data, size, bitmap);
  } catch (const Exception&) {
  }
  return 0;
}
