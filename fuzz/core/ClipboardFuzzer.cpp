// What another program may put on the clipboard: a bitmap, "GIF Image" or "PCX Image" data, read
// by the class registered for the format and by the classes that take a pasted bitmap. The first
// byte chooses the path.
#include "FuzzTarget.h"
#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Picture.h"
#include "formats/gif/GifCodec.h"
#include "formats/pcx/PcxImage.h"
#include "formats/png/PngCodec.h"

using namespace kolbrix::formats;

KOLBRIX_FUZZ_TARGET(Clipboard) {
  static const bool registered = (RegisterFileFormats(), true);
  (void)registered;
  if (size == 0) return 0;
  const TReadContext& small = kolbrix::fuzz::SmallPictures();
  const std::vector<uint8_t> bytes(data + 1, data + size);
  const uint16_t formats[] = {CF_DIB, CF_BITMAP, CF_GIF(), RegisterClipboardFormatName(kPCXClipboardFormatName)};
  const uint16_t format = formats[data[0] % 4];
  try {
    switch (data[0] / 4 % 3) {
      case 0: TPicture().LoadFromClipboardFormat(format, bytes, {}, small); break;
      case 1: TPNGObject().LoadFromClipboardFormat(CF_DIB, bytes, {}, small); break;
      default: TPCXImage().LoadFromClipboardFormat(format, bytes, {}, small); break;
    }
  } catch (const Exception&) {
  }
  return 0;
}
