#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/core/ImageFacts.h"
#include "formats/core/RowReader.h"

namespace kolbrix::formats {

class TBitmap;
class TStream;

// Windows BMP files: the bitmap's own reading and writing.
void ReadBmp(TStream& stream, TBitmap& bitmap);
// The rows of a BMP file from the top; none for a file of run-length coded pixels.
std::unique_ptr<TRowReader> OpenBmpRows(TStream& stream, const TReadContext& context);
// The size and depth from a BMP file's headers.
TImageFacts ReadBmpFacts(TStream& stream);
void WriteBmp(const TBitmap& bitmap, TStream& stream);
// Writes the rows as WriteBmp writes the bitmap they make, holding one row where the stream can
// seek (the file stores its bottom row first) and the picture where it cannot.
void WriteBmpRows(TRowReader& rows, TStream& stream);
// The clipboard's device-independent bitmap: a BMP file without its file header. Returns the
// number of bytes its header, colour table and pixels took (an icon's mask follows them).
size_t ReadDib(const uint8_t* data, size_t size, TBitmap& bitmap);
std::vector<uint8_t> WriteDib(const TBitmap& bitmap);

}  // namespace kolbrix::formats
