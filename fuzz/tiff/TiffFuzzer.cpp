// Feeds arbitrary bytes to the TIFF reader: it must load them or raise, within bounded memory.
#include <cstddef>
#include <cstdint>

#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"
#include "formats/tiff/TiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kolbrix::formats::TMemoryStream stream(data, size);
  kolbrix::formats::TTIFFGraphic tiff;
  try {
    tiff.LoadFromStream(stream);
  } catch (const kolbrix::formats::Exception&) {
  }
  return 0;
}
