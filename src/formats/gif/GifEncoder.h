#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kolbrix::formats {

class TStream;

// Collects the coded bytes of one frame as data sub-blocks: a size byte, then up to 255 bytes.
class TGIFWriter {
 public:
  TGIFWriter();
  void Put(uint8_t value) {
    if (blockFill_ == 255) StartBlock();
    bytes_.push_back(value);
    ++blockFill_;
  }
  // Writes the sub-blocks and the terminating size 0.
  void Finish(TStream& stream);

 private:
  void StartBlock();
  std::vector<uint8_t> bytes_;
  size_t blockStart_ = 0;
  int blockFill_ = 0;
};

// The string table of the encoder: 8009 cells of (key shl 12) or code, key = (prefix shl 8) or
// pixel; a cell whose upper 20 bits are all ones is empty.
class THashTable {
 public:
  static constexpr int kSize = 8009;
  THashTable() { Clear(); }
  void Clear() { cells_.fill(kEmpty); }
  // The code stored for key, or -1.
  int Lookup(uint32_t key) const {
    for (int cell = Hash(key), step = Step(cell);; cell = Probe(cell, step)) {
      const uint32_t value = cells_[cell];
      if ((value & kKeyMask) == kKeyMask) return -1;
      if ((value >> 12) == key) return static_cast<int>(value & 0xFFF);
    }
  }
  void Insert(uint32_t key, int code) {
    int cell = Hash(key);
    for (const int step = Step(cell); (cells_[cell] & kKeyMask) != kKeyMask;) cell = Probe(cell, step);
    cells_[cell] = key << 12 | static_cast<uint32_t>(code);
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  static constexpr uint32_t kKeyMask = 0xFFFFF000;
  static int Hash(uint32_t key) { return static_cast<int>((key ^ (key >> 4)) % kSize); }
  static int Step(int cell) { return cell == 0 ? 1 : kSize - cell; }
  static int Probe(int cell, int step) {
    cell -= step;
    return cell < 0 ? cell + kSize : cell;
  }
  std::array<uint32_t, kSize> cells_;
};

// GIF's variable-width LZW coder: codes from minimum code size + 1 up to 12 bits, a clear code
// whenever the table would pass code 4094.
class TLZWEncoder {
 public:
  TLZWEncoder(int minimumCodeSize, TGIFWriter& writer);
  // Codes the pixels in the order given by rows (each row width bytes from pixels).
  void Encode(const uint8_t* pixels, int width, const std::vector<int>& rows, int colorCount);
  // Codes a frame without pixels: only the end code.
  void EncodeNothing();

 private:
  void EmitClear();
  void Emit(int code);
  void Flush();

  TGIFWriter& writer_;
  THashTable table_;
  // The string each code was last extended to, as (pixel shl 12) or code, to spare the table
  // most lookups in runs and repeated patterns; kNoExtension when none since the last clear.
  static constexpr uint32_t kNoExtension = 0xFFFFFFFF;
  std::array<uint32_t, 4096> lastExtension_;
  int initialWidth_;
  int width_;
  int clearCode_;
  int endCode_;
  int nextFree_;
  int highestCode_;
  bool clearPending_ = false;
  uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
};

// Writes one frame's image data: the minimum code size byte, the LZW codes in sub-blocks and the
// terminating size 0. Pixels are width x height indices, rows top to bottom; each must be below
// colorCount ("Color not in color table").
void EncodeFrame(TStream& stream, int bitsPerPixel, int colorCount, const uint8_t* pixels, bool interlaced, int height,
                 int width);

}  // namespace kolbrix::formats
