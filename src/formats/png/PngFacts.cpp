#include "formats/png/PngFacts.h"

#include <algorithm>

#include "formats/core/Streams.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngCodec.h"
#include "formats/png/PngImageData.h"

namespace kolbrix::formats {

TImageFacts ReadPngFacts(TStream& stream) {
  uint8_t head[8 + 8 + 13];
  if (stream.Read(head, sizeof head) != sizeof head || !std::equal(head, head + 8, kPngSignature))
    throw EPNGInvalidFileHeader();
  if (!std::equal(head + 12, head + 16, "IHDR")) throw EPNGIHDRNotFirst();
  TPNGObject png;
  TChunkIHDR header(png);
  header.ReadFields(head + 16);
  header.CheckHeaderFields();
  return {.Width = static_cast<int>(header.Width),
          .Height = static_cast<int>(header.Height),
          .BitsPerPixel = PngBitsPerPixel(header.ColorType, header.BitDepth)};
}

}  // namespace kolbrix::formats
