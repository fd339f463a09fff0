#pragma once

#include <cstdint>
#include <memory>

#include "formats/core/Bitmap.h"
#include "formats/core/ReadContext.h"

namespace kolbrix::formats {

class TStream;

// A picture read one row at a time from the top, for work that needs its rows in turn but never
// the whole picture at once: a conversion that writes each row as it is read holds a strip of a
// large picture, not the picture. Each row comes as the reader's bitmap would hold it in
// ScanLine: the pixel format, the palette of indexed formats, padded to 4 bytes.
class TRowReader {
 public:
  virtual ~TRowReader() = default;
  TRowReader(const TRowReader&) = delete;
  TRowReader& operator=(const TRowReader&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  TPixelFormat PixelFormat() const { return format_; }
  const TPalette& Palette() const { return palette_; }
  int BytesPerRow() const { return TBitmap::BytesPerScanLine(width_, TBitmap::BitsPerPixel(format_)); }

  // Reads the next row into row, which holds BytesPerRow() bytes. Raises the reader's own error
  // where the file fails, as reading it whole would.
  virtual void ReadRow(uint8_t* row) = 0;
  // Asked, before the first row, by a taker that reads 24-bit pixels in either order: whether
  // the rows now come red, green, blue, as a file that stores them so holds them, which spares
  // reordering every pixel. The default keeps the bitmap's order.
  virtual bool DeliverRedFirst() { return false; }

 protected:
  TRowReader() = default;
  // Sets what the rows hold, refusing a picture whose bitmap would pass the pixel-buffer limit,
  // as reading it whole would.
  void SetShape(int width, int height, TPixelFormat format, TPalette palette, uint64_t pixelBufferLimit) {
    TBitmap::RefuseBufferAboveLimit(width, height, format, pixelBufferLimit);
    width_ = width;
    height_ = height;
    format_ = format;
    palette_ = std::move(palette);
  }

 private:
  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = pf24bit;
  TPalette palette_;
};

// Opens a file of one format to be read row by row. Returns none where the file's layout only
// gives the whole picture (compressed pixels stored from the bottom, say); raises what reading
// the file whole would raise for its header. The reader reads from stream, which outlives it.
using TRowOpener = std::unique_ptr<TRowReader> (*)(TStream& stream, const TReadContext& context);

}  // namespace kolbrix::formats
