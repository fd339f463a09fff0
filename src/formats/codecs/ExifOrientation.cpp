/*
 * Finds the orientation in an EXIF block by walking the entries of its first directory, and looks
 * up the one that matches a HEIF turn and mirror.
 */
#include "formats/codecs/ExifOrientation.h"

#include <cstring>

namespace kolbrix::formats {

namespace {

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kShortType = 3;
constexpr size_t kEntrySize = 12;

class TExifBytes {
 public:
  TExifBytes(const uint8_t* data, size_t size, bool bigEndian) : data_(data), size_(size), bigEndian_(bigEndian) {}

  // Subtracting only once offset is known to lie within size_ avoids the wraparound that offset +
  // count could suffer.
  bool Has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
  uint16_t U16(size_t offset) const {
    const uint8_t* p = data_ + offset;
    return bigEndian_ ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
  }
  uint32_t U32(size_t offset) const {
    return bigEndian_ ? uint32_t{U16(offset)} << 16 | U16(offset + 2) : uint32_t{U16(offset + 2)} << 16 | U16(offset);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  bool bigEndian_;
};

}  // namespace

int ExifOrientation(const uint8_t* data, size_t size) {
  if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
    data += 6;
    size -= 6;
  }
  if (size < 8) return 1;
  const bool bigEndian = data[0] == 'M' && data[1] == 'M';
  if (!bigEndian && !(data[0] == 'I' && data[1] == 'I')) return 1;
  const TExifBytes bytes(data, size, bigEndian);
  if (bytes.U16(2) != 42) return 1;
  // The offset counts from the byte order mark, which is why the prefix is skipped first.
  const size_t directory = bytes.U32(4);
  if (!bytes.Has(directory, 2)) return 1;
  const size_t count = bytes.U16(directory);
  for (size_t k = 0; k < count; ++k) {
    const size_t entry = directory + 2 + k * kEntrySize;
    if (!bytes.Has(entry, kEntrySize)) return 1;
    if (bytes.U16(entry) != kOrientationTag) continue;
    if (bytes.U16(entry + 2) != kShortType || bytes.U32(entry + 4) != 1) return 1;
    // A single short stands in the first two of the four value bytes, in either byte order.
    const int value = bytes.U16(entry + 8);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

int OrientationOfTransforms(int quarterTurns, THeifMirror mirror) {
  // Rows are quarter turns, columns the mirror in enum order. The mask drops full turns: 5 acts as
  // 1, and -1 as 3, which gives 6 without a mirror.
  static constexpr int kOrientations[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
  return kOrientations[quarterTurns & 3][mirror];
}

}  // namespace kolbrix::formats
