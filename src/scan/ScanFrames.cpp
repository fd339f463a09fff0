/*
 * Turns the fully received frames of a scan into one bitmap. ScanBitmap validates the frames one
 * by one, then as a sequence, and settles the common width and height before a converter runs.
 * BlackAndWhite, GreyLevels and Colours do no checks of their own, so they rely on that order.
 * They step through the source by BytesPerLine, which may exceed the bytes the pixels need, and
 * write through the bitmap's own row pointers.
 */
#include "scan/ScanFrames.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/core/Exceptions.h"

namespace kolbrix::scan {

using formats::EInvalidGraphic;
using formats::TBitmap;
using platform::TSaneFrameFormat;
using platform::TSaneFrameKind;

namespace {

int ChannelsOf(TSaneFrameKind kind) { return kind == TSaneFrameKind::Rgb ? 3 : 1; }

// The rows a frame holds: those it announced, or those that arrived when it could not say.
int RowsOf(const TScanFrame& frame) {
  // The division needs a positive BytesPerLine, so this must not run before CheckFrame has tested
  // it. A trailing part of a row is not counted: with 100 bytes a line, 250 bytes arrived and 5
  // lines announced, the result is 2.
  const TSaneFrameFormat& f = frame.Format;
  const auto arrived = static_cast<int64_t>(frame.Data.size() / static_cast<std::size_t>(f.BytesPerLine));
  return static_cast<int>(f.Lines < 0 ? arrived : std::min<int64_t>(f.Lines, arrived));
}

void CheckFrame(const TScanFrame& frame) {
  const TSaneFrameFormat& f = frame.Format;
  if (f.Kind == TSaneFrameKind::Other || (f.Depth != 1 && f.Depth != 8 && f.Depth != 16) || f.PixelsPerLine <= 0)
    throw EInvalidGraphic("Unsupported scanner frame");
  // Computed in 64 bits so that a very wide line cannot overflow int. A 10-pixel one-bit line has
  // 10 bits and needs (10 + 7) / 8 = 2 bytes; a longer BytesPerLine is accepted as padding.
  const int64_t bits = int64_t{f.PixelsPerLine} * ChannelsOf(f.Kind) * f.Depth;
  if (f.BytesPerLine <= 0 || (bits + 7) / 8 > f.BytesPerLine) throw EInvalidGraphic("Invalid scanner frame");
  // Comes last because RowsOf divides by BytesPerLine.
  if (RowsOf(frame) <= 0) throw EInvalidGraphic("The scanned picture is empty");
}

// A sample of a row scaled to 0 ... 255; one-bit samples are set for black.
uint8_t Sample(const uint8_t* row, int index, int depth) {
  switch (depth) {
    // The leftmost pixel is the highest bit of its byte. Index 10 reads byte 1 and shifts it right
    // by 7 - 2 = 5.
    case 1: return (row[index >> 3] >> (7 - (index & 7))) & 1 ? 0 : 255;
    case 8: return row[index];
    default: {
      // Copied rather than read through a cast pointer, since the row is a plain byte buffer with
      // no promised alignment for 16-bit values. A sample of 0x1234 becomes 0x12.
      uint16_t value;
      std::memcpy(&value, row + 2 * index, sizeof value);  // in the machine's byte order
      return static_cast<uint8_t>(value >> 8);
    }
  }
}

std::unique_ptr<TBitmap> BlackAndWhite(const TScanFrame& frame, int width, int height) {
  auto bitmap = std::make_unique<TBitmap>(width, height, formats::pf1bit);
  // Entry 0 is black and entry 1 white, the reverse of the scanner's set-for-black bits, which is
  // why the rows are inverted below.
  bitmap->SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  // Whole bytes are inverted, so the unused low bits of the last byte flip too; they lie beyond
  // the bitmap's width.
  const int bytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = frame.Data.data() + static_cast<std::size_t>(y) * frame.Format.BytesPerLine;
    uint8_t* target = bitmap->ScanLine(y);
    for (int i = 0; i < bytes; ++i) target[i] = static_cast<uint8_t>(~source[i]);
  }
  return bitmap;
}

std::unique_ptr<TBitmap> GreyLevels(const TScanFrame& frame, int width, int height) {
  auto bitmap = std::make_unique<TBitmap>(width, height, formats::pf8bit);
  // An identity palette: index i is grey level i, so samples can be stored as they are.
  formats::TPalette greys(256);
  for (int i = 0; i < 256; ++i) greys[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  bitmap->SetPalette(greys);
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = frame.Data.data() + static_cast<std::size_t>(y) * frame.Format.BytesPerLine;
    uint8_t* target = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) target[x] = Sample(source, x, frame.Format.Depth);
  }
  return bitmap;
}

// The 24-bit bitmap of a colour frame, or of one frame per channel.
std::unique_ptr<TBitmap> Colours(const std::vector<TScanFrame>& frames, int width, int height) {
  auto bitmap = std::make_unique<TBitmap>(width, height, formats::pf24bit);
  // A pass for one channel writes a single byte of each pixel and leaves the other two to the
  // other passes. A colour frame fills all three in one go.
  for (const TScanFrame& frame : frames) {
    const TSaneFrameFormat& f = frame.Format;
    const int channels = ChannelsOf(f.Kind);
    // The byte of a pixel each channel of the frame fills: blue, green, red in the bitmap.
    const int target = f.Kind == TSaneFrameKind::Red ? 2 : f.Kind == TSaneFrameKind::Green ? 1 : 0;
    for (int y = 0; y < height; ++y) {
      const uint8_t* source = frame.Data.data() + static_cast<std::size_t>(y) * f.BytesPerLine;
      uint8_t* row = bitmap->ScanLine(y);
      if (channels == 3) {
        for (int x = 0; x < width; ++x) {
          // The source holds red, green, blue and the bitmap blue, green, red, so the first sample
          // goes to byte 2 and the third to byte 0.
          row[3 * x + 2] = Sample(source, 3 * x, f.Depth);
          row[3 * x + 1] = Sample(source, 3 * x + 1, f.Depth);
          row[3 * x] = Sample(source, 3 * x + 2, f.Depth);
        }
      } else {
        for (int x = 0; x < width; ++x) row[3 * x + target] = Sample(source, x, f.Depth);
      }
    }
  }
  return bitmap;
}

}  // namespace

std::unique_ptr<TBitmap> ScanBitmap(const std::vector<TScanFrame>& frames) {
  if (frames.empty()) throw EInvalidGraphic("The scanned picture is empty");
  // All frames are checked before RowsOf is used below, because it is valid just for a positive
  // BytesPerLine.
  for (const TScanFrame& frame : frames) CheckFrame(frame);
  const TSaneFrameFormat& first = frames.front().Format;
  const bool singleFrame = first.Kind == TSaneFrameKind::Gray || first.Kind == TSaneFrameKind::Rgb;
  // A grey or colour frame must stand alone, and a single-channel frame must not.
  if (singleFrame != (frames.size() == 1)) throw EInvalidGraphic("Invalid scanner frame sequence");
  int height = RowsOf(frames.front());
  for (const TScanFrame& frame : frames) {
    if (frame.Format.PixelsPerLine != first.PixelsPerLine) throw EInvalidGraphic("Invalid scanner frame sequence");
    if (!singleFrame && (frame.Format.Kind == TSaneFrameKind::Gray || frame.Format.Kind == TSaneFrameKind::Rgb))
      throw EInvalidGraphic("Invalid scanner frame sequence");
    // The shortest pass sets the height, so no converter reads past the end of a frame's data:
    // passes of 100, 98 and 100 rows give 98.
    height = std::min(height, RowsOf(frame));
  }
  const int width = first.PixelsPerLine;
  if (first.Kind == TSaneFrameKind::Gray)
    return first.Depth == 1 ? BlackAndWhite(frames.front(), width, height) : GreyLevels(frames.front(), width, height);
  return Colours(frames, width, height);
}

}  // namespace kolbrix::scan
