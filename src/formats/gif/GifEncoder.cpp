/*
 * Turns one frame's colour indices into GIF's LZW image data. EncodeFrame drives the work:
 * TLZWEncoder matches pixel strings and packs their codes into bytes, low bits first, TGIFWriter
 * gathers those bytes in memory as sub-blocks, and Finish copies them to the stream. Encode has to
 * begin with a clear, because that is what fills lastExtension_ and resets the code numbering.
 */
#include "formats/gif/GifEncoder.h"

#include <algorithm>

#include "formats/core/Streams.h"
#include "formats/gif/GifBlocks.h"
#include "formats/gif/GifErrors.h"

namespace kolbrix::formats {

namespace {

constexpr int kLastCode = 4095;

}  // namespace

TGIFWriter::TGIFWriter() { StartBlock(); }

void TGIFWriter::StartBlock() {
  // The size byte is pushed as 0 and patched once the block's length is known. 300 coded bytes end
  // up as 255, 255 bytes, 45, 45 bytes, 0.
  if (!bytes_.empty()) bytes_[blockStart_] = static_cast<uint8_t>(blockFill_);
  blockStart_ = bytes_.size();
  bytes_.push_back(0);
  blockFill_ = 0;
}

void TGIFWriter::Finish(TStream& stream) {
  if (blockFill_ > 0) {
    bytes_[blockStart_] = static_cast<uint8_t>(blockFill_);
    bytes_.push_back(0);
  }
  // An empty last block already is the terminating size 0.
  stream.WriteBuffer(bytes_.data(), static_cast<int64_t>(bytes_.size()));
}

TLZWEncoder::TLZWEncoder(int minimumCodeSize, TGIFWriter& writer)
    : writer_(writer),
      initialWidth_(minimumCodeSize + 1),
      width_(minimumCodeSize + 1),
      clearCode_(1 << minimumCodeSize),
      endCode_((1 << minimumCodeSize) + 1),
      nextFree_((1 << minimumCodeSize) + 2),
      highestCode_((1 << (minimumCodeSize + 1)) - 1) {}

void TLZWEncoder::EmitClear() {
  clearPending_ = true;
  table_.Clear();
  lastExtension_.fill(kNoExtension);
  nextFree_ = clearCode_ + 2;
  Emit(clearCode_);
}

void TLZWEncoder::Emit(int code) {
  bitBuffer_ |= static_cast<uint32_t>(code) << bitCount_;
  bitCount_ += width_;
  while (bitCount_ >= 8) {
    writer_.Put(static_cast<uint8_t>(bitBuffer_));
    bitBuffer_ >>= 8;
    bitCount_ -= 8;
  }
  // The clear code itself still goes out at the old width; only the codes after it use the initial
  // one.
  if (clearPending_) {
    clearPending_ = false;
    width_ = initialWidth_;
    highestCode_ = (1 << width_) - 1;
  } else if (nextFree_ > highestCode_) {
    // With a minimum code size of 2, the third code after a clear finds nextFree_ at 8, above 7,
    // so the fourth takes 4 bits. At 12 bits the limit of 4096 is out of reach, as nextFree_ stops
    // at 4095.
    ++width_;
    highestCode_ = width_ == 12 ? 4096 : (1 << width_) - 1;
  }
}

void TLZWEncoder::Flush() {
  if (bitCount_ > 0) writer_.Put(static_cast<uint8_t>(bitBuffer_));
  bitBuffer_ = 0;
  bitCount_ = 0;
}

void TLZWEncoder::EncodeNothing() {
  Emit(endCode_);
  Flush();
}

void TLZWEncoder::Encode(const uint8_t* pixels, int width, const std::vector<int>& rows, int colorCount) {
  auto checked = [colorCount](uint8_t pixel) {
    if (pixel >= colorCount) throw GIFException(sGIFColorNotInColorTable);
    return static_cast<uint32_t>(pixel);
  };
  EmitClear();
  uint32_t prefix = checked(pixels[static_cast<size_t>(rows.front()) * width]);
  bool first = true;
  for (const int row : rows) {
    const uint8_t* line = pixels + static_cast<size_t>(row) * width;
    for (int x = first ? 1 : 0; x < width; ++x) {
      const uint32_t pixel = checked(line[x]);
      const uint32_t last = lastExtension_[prefix];
      // An unset entry yields 0xFFFFF here, which no 8-bit pixel can equal.
      if (last >> 12 == pixel) {
        prefix = last & 0xFFF;
        continue;
      }
      const uint32_t key = prefix << 8 | pixel;
      const int code = table_.Lookup(key);
      if (code >= 0) {
        lastExtension_[prefix] = pixel << 12 | static_cast<uint32_t>(code);
        prefix = static_cast<uint32_t>(code);
        continue;
      }
      Emit(static_cast<int>(prefix));
      // With the table full, the new string is not stored; matching restarts from the current
      // pixel alone.
      if (nextFree_ >= kLastCode) {
        EmitClear();
      } else {
        lastExtension_[prefix] = pixel << 12 | static_cast<uint32_t>(nextFree_);
        table_.Insert(key, nextFree_++);
      }
      prefix = pixel;
    }
    first = false;
  }
  // The longest match so far is still held back when the pixels run out.
  Emit(static_cast<int>(prefix));
  Emit(endCode_);
  Flush();
}

void EncodeFrame(TStream& stream, int bitsPerPixel, int colorCount, const uint8_t* pixels, bool interlaced, int height,
                 int width) {
  const int minimumCodeSize = std::max(bitsPerPixel, 2);
  stream.WriteByte(static_cast<uint8_t>(minimumCodeSize));
  TGIFWriter writer;
  TLZWEncoder encoder(minimumCodeSize, writer);
  if (!pixels || width <= 0 || height <= 0)
    encoder.EncodeNothing();
  else
    encoder.Encode(pixels, width, GifRowOrder(height, interlaced), colorCount);
  writer.Finish(stream);
}

}  // namespace kolbrix::formats
