// Every format's header reader, over the same input: what any of them answers must be a picture's
// size.
#include <cstdlib>

#include "FuzzTarget.h"
#include "formats/FormatRegistration.h"

using namespace kolbrix::formats;

KOLBRIX_FUZZ_TARGET(Facts) {
  for (const TFormatDescriptor* format : FileFormatDescriptors()) {
    if (!format->ReadFacts) continue;
    TMemoryStream stream(data, size);
    try {
      const TImageFacts facts = format->ReadFacts(stream);
      if (facts.Width <= 0 || facts.Height <= 0 || facts.Frames <= 0 || facts.BitsPerPixel < 0) std::abort();
    } catch (const Exception&) {
    }
  }
  return 0;
}
