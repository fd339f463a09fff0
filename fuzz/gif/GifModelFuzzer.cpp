// The full GIF model (the clipboard's "GIF Image" and copies of GIF images go through it): what it
// reads is written again, which also takes odd frames through the writer.
#include "FuzzTarget.h"
#include "formats/gif/GifCodec.h"

using namespace kolbrix::formats;

KOLBRIX_FUZZ_TARGET(GifModel) {
  return kolbrix::fuzz::ReadWith<TGIFImage>(data, size, [](const TGIFImage& image) {
    if (image.Empty()) return;
    TMemoryStream written;
    image.SaveToStream(written);
  });
}
