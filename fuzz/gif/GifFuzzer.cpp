// Feeds arbitrary bytes to both GIF readers: the first-image reader that opens files and the
// full image model; saving what the model read exercises the writer on odd frames too.
#include <cstddef>
#include <cstdint>

#include "formats/core/Exceptions.h"
#include "formats/gif/GifCodec.h"
#include "formats/gif/GifReader.h"
#include "formats/core/Streams.h"

using namespace kolbrix::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    TMemoryStream stream(data, size);
    TGIFGraphic reader;
    reader.LoadFromStream(stream);
  } catch (const Exception&) {
  }
  try {
    TMemoryStream stream(data, size);
    TGIFImage image;
    image.LoadFromStream(stream);
    TMemoryStream written;
    image.SaveToStream(written);
  } catch (const Exception&) {
  }
  return 0;
}
