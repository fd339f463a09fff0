// The PNG reader, whole and row by row.
#include <vector>

#include "FuzzTarget.h"
#include "formats/png/PngCodec.h"
#include "formats/png/PngRows.h"

using namespace kolbrix::formats;

KOLBRIX_FUZZ_TARGET(Png) {
  kolbrix::fuzz::ReadWith<TPNGObject>(data, size);
  // ReadWith catches its own refusals, so this pass runs even when the whole-picture reader
  // rejected the input.
  try {
    TMemoryStream stream(data, size);
    // A null reader skips the pass.
    if (const std::unique_ptr<TRowReader> rows = OpenPngRows(stream, kolbrix::fuzz::SmallPictures())) {
      // One row's buffer is reused, so its size does not grow with the height.
      std::vector<uint8_t> row(static_cast<size_t>(rows->BytesPerRow()));
      for (int y = 0; y < rows->Height(); ++y) rows->ReadRow(row.data());
    }
  } catch (const Exception&) {
  }
  return 0;
}
