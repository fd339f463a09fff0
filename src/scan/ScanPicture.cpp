/*
 * Builds a bitmap row by row from scanner bytes that arrive in pieces of arbitrary size. For each
 * frame the caller runs BeginFrame, Append as often as needed, then EndFrame; Finish comes once at
 * the end. BeginFrame checks the frame, creates the bitmap at the first one and picks the function
 * that converts its rows. Append cuts the bytes into rows and AddRow writes them, so the passes of
 * a three-pass scan fill different bytes of the same bitmap.
 */
#include "scan/ScanPicture.h"

#include <algorithm>
#include <cstring>

#include "formats/core/Exceptions.h"

namespace kolbrix::scan {

using formats::EInvalidGraphic;
using formats::TBitmap;
using scan::TSaneFrameFormat;
using scan::TSaneFrameKind;

namespace {

// Starting height when the device announces none; AddRow doubles it as needed and Finish cuts it
// back to the real height.
constexpr int kFirstRowsOfUnknownHeight = 256;

bool IsSingleFrame(TSaneFrameKind kind) { return kind == TSaneFrameKind::Gray || kind == TSaneFrameKind::Rgb; }
int ChannelsOf(TSaneFrameKind kind) { return kind == TSaneFrameKind::Rgb ? 3 : 1; }

// A sample of a row scaled to 0 ... 255; one-bit samples are set for black.
template <int Depth>
uint8_t Sample(const uint8_t* row, int index) {
  // Depth is a template parameter, so the choice is made at compile time and not repeated for each
  // sample.
  if constexpr (Depth == 1) {
    return (row[index >> 3] >> (7 - (index & 7))) & 1 ? 0 : 255;
  } else if constexpr (Depth == 8) {
    return row[index];
  } else {
    uint16_t value;
    std::memcpy(&value, row + 2 * index, sizeof value);  // in the machine's byte order
    return static_cast<uint8_t>(value >> 8);
  }
}

// Spreads the samples of a frame's row into a bitmap row of Step bytes a pixel: sample c of a
// pixel to byte Offset[c] of it.
template <int Depth, int Channels, int Step, int... Offset>
void SpreadRow(const uint8_t* source, uint8_t* target, int width) {
  // Offset needs one entry per channel. With Channels 3, Step 3 and offsets 2, 1, 0, the first
  // sample of pixel 4 is read at index 12 and written to byte 14.
  constexpr int kOffset[] = {Offset...};
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < Channels; ++c) target[Step * x + kOffset[c]] = Sample<Depth>(source, Channels * x + c);
}

template <int Channels, int Step, int... Offset>
auto SpreaderFor(int depth) {
  // The depth is known only at run time, so it selects among ready instantiations here, once per
  // frame. CheckFrame admits 1, 8 and 16, which leaves 8 for the last return.
  if (depth == 1) return &SpreadRow<1, Channels, Step, Offset...>;
  if (depth == 16) return &SpreadRow<16, Channels, Step, Offset...>;
  return &SpreadRow<8, Channels, Step, Offset...>;
}

// One-bit grey rows are the bitmap's own bits with black and white swapped.
void InvertBits(const uint8_t* source, uint8_t* target, int width) {
  for (int i = 0; i < (width + 7) / 8; ++i) target[i] = static_cast<uint8_t>(~source[i]);
}

// Where the rows of a frame go: the bitmap holds blue, green and red.
auto SpreaderOf(const TSaneFrameFormat& format) {
  switch (format.Kind) {
    // One-bit grey needs its own function because its bitmap packs eight pixels into a byte, while
    // SpreadRow writes at least a byte per pixel.
    case TSaneFrameKind::Gray: return format.Depth == 1 ? &InvertBits : SpreaderFor<1, 1, 0>(format.Depth);
    case TSaneFrameKind::Rgb: return SpreaderFor<3, 3, 2, 1, 0>(format.Depth);
    // One channel, three bytes a pixel, byte 2: a red pass touches the red bytes and keeps what
    // the other passes wrote.
    case TSaneFrameKind::Red: return SpreaderFor<1, 3, 2>(format.Depth);
    case TSaneFrameKind::Green: return SpreaderFor<1, 3, 1>(format.Depth);
    default: return SpreaderFor<1, 3, 0>(format.Depth);
  }
}

}  // namespace

void TScanPicture::CheckFrame(const TSaneFrameFormat& f) const {
  if (open_) throw EInvalidGraphic("Invalid scanner frame sequence");
  if (f.Kind == TSaneFrameKind::Other || (f.Depth != 1 && f.Depth != 8 && f.Depth != 16) || f.PixelsPerLine <= 0)
    throw EInvalidGraphic("Unsupported scanner frame");
  // An 11-pixel colour line of 8 bits a sample has 264 bits and needs 33 bytes. The 64-bit product
  // cannot overflow for wide lines.
  const int64_t bits = int64_t{f.PixelsPerLine} * ChannelsOf(f.Kind) * f.Depth;
  if (f.BytesPerLine <= 0 || (bits + 7) / 8 > f.BytesPerLine) throw EInvalidGraphic("Invalid scanner frame");
  // The first frame has nothing to be compared with, and bitmap_ is still null then, so the test
  // below must not be reached.
  if (kinds_.empty()) return;
  // Later frames are the other passes of a three-pass scan, as wide as the first.
  const bool repeated = std::find(kinds_.begin(), kinds_.end(), f.Kind) != kinds_.end();
  if (IsSingleFrame(kinds_.front()) || IsSingleFrame(f.Kind) || repeated || f.PixelsPerLine != bitmap_->Width())
    throw EInvalidGraphic("Invalid scanner frame sequence");
}

void TScanPicture::CreateBitmap(const TSaneFrameFormat& f) {
  const int rows = f.Lines >= 0 ? f.Lines : kFirstRowsOfUnknownHeight;
  if (f.Kind == TSaneFrameKind::Gray && f.Depth == 1) {
    bitmap_ = std::make_unique<TBitmap>(f.PixelsPerLine, rows, formats::pf1bit);
    bitmap_->SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  } else if (f.Kind == TSaneFrameKind::Gray) {
    bitmap_ = std::make_unique<TBitmap>(f.PixelsPerLine, rows, formats::pf8bit);
    formats::TPalette greys(256);
    for (int i = 0; i < 256; ++i) greys[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    bitmap_->SetPalette(greys);
  } else {
    bitmap_ = std::make_unique<TBitmap>(f.PixelsPerLine, rows, formats::pf24bit);
  }
}

void TScanPicture::BeginFrame(const TSaneFrameFormat& format) {
  // Must come first: it throws before any member changes, and CreateBitmap and SpreaderOf depend
  // on the values it admits.
  CheckFrame(format);
  if (kinds_.empty()) CreateBitmap(format);
  kinds_.push_back(format.Kind);
  format_ = format;
  spreadRow_ = SpreaderOf(format);
  // Drops an unfinished row of the previous frame, which would otherwise shift the bytes of this
  // one.
  partialRow_.clear();
  rows_ = 0;
  open_ = true;
}

void TScanPicture::AddRow(const uint8_t* row) {
  if (format_.Lines >= 0 && rows_ >= format_.Lines) return;
  // Doubling keeps the number of resizes small: 256, 512, 1024. A later pass may also have more
  // rows than the first; max(1, ...) lets a bitmap of height 0 grow.
  if (rows_ >= bitmap_->Height()) bitmap_->SetSize(bitmap_->Width(), std::max(1, bitmap_->Height()) * 2);
  spreadRow_(row, bitmap_->ScanLine(rows_), bitmap_->Width());
  ++rows_;
}

void TScanPicture::Append(const uint8_t* data, std::size_t count) {
  // CheckFrame made sure this is positive; with 0 the loop would never end.
  const auto rowBytes = static_cast<std::size_t>(format_.BytesPerLine);
  while (count > 0) {
    // Whole rows go straight from the caller's buffer when nothing is held back. With 100-byte
    // rows, a piece of 250 bytes gives two rows and leaves 50 in partialRow_; the first 50 bytes
    // of the next piece complete the third.
    if (partialRow_.empty() && count >= rowBytes) {
      AddRow(data);
      data += rowBytes;
      count -= rowBytes;
      continue;
    }
    const std::size_t taken = std::min(count, rowBytes - partialRow_.size());
    partialRow_.insert(partialRow_.end(), data, data + taken);
    data += taken;
    count -= taken;
    if (partialRow_.size() == rowBytes) {
      AddRow(partialRow_.data());
      partialRow_.clear();
    }
  }
}

void TScanPicture::EndFrame() {
  open_ = false;
  // Keeps the height of the shortest pass, so rows that lack a channel are cut off by Finish. A
  // pass without rows makes it 0, which Finish rejects.
  height_ = height_ < 0 ? rows_ : std::min(height_, rows_);
}

std::unique_ptr<TBitmap> TScanPicture::Finish() {
  // CheckFrame refuses repeated kinds and single frames among passes, so three frames begun means
  // three different channels.
  const bool complete = !kinds_.empty() && !open_ && (IsSingleFrame(kinds_.front()) || kinds_.size() == 3);
  if (!complete) throw EInvalidGraphic("Invalid scanner frame sequence");
  if (height_ <= 0) throw EInvalidGraphic("The scanned picture is empty");
  if (bitmap_->Height() != height_) bitmap_->SetSize(bitmap_->Width(), height_);
  // Hands the bitmap to the caller and leaves bitmap_ null, so a picture can be finished just
  // once. A member is not moved implicitly on return.
  return std::move(bitmap_);
}

}  // namespace kolbrix::scan
