// Feeds arbitrary bytes to the TIFF reader: it must load them or raise, within bounded memory.
#include <cstddef>
#include <cstdint>

#include "formats/Exceptions.h"
#include "formats/Streams.h"
#include "formats/TiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kolbrix::formats::TMemoryStream stream(data, size);
  kolbrix::formats::TTIFFGraphic tiff;
  try {
    tiff.LoadFromStream(stream);
  } catch (const kolbrix::formats::Exception&) {
  }
  return 0;
}
