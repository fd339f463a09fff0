// The first-image reader that opens GIF files; and the same bytes as LZW data, which must never
// decode to more than the bound the readers size their frames by.
#include <cstdlib>
#include <vector>

#include "FuzzTarget.h"
#include "formats/codecs/Decompressors.h"
#include "formats/gif/GifReader.h"

using namespace kolbrix::formats;

KOLBRIX_FUZZ_TARGET(Gif) {
  kolbrix::fuzz::ReadWith<TGIFGraphic>(data, size);
  if (size < 2) return 0;
  const int minimumCodeSize = data[0] % 12;
  const uint64_t most = TGIFLZW::MostOutput(size - 1, minimumCodeSize);
  if (most > (1u << 20)) return 0;
  std::vector<uint8_t> target(most + 1);
  const uint8_t* source = data + 1;
  TGIFLZW decoder(minimumCodeSize);
  try {
    decoder.ExpandBlock(source, target.data(), size - 1, target.size());
  } catch (const Exception&) {
    return 0;
  }
  if (decoder.Produced() > most) std::abort();
  return 0;
}
