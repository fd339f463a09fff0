// Small hostile files made at test time: headers that claim huge pictures over data that cannot
// fill them, or data that exactly can.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kolbrix::test {

inline void PutBigEndian16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value));
}

inline void PutLittleEndian(std::vector<uint8_t>& bytes, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A grey JPEG whose one scan holds scanBytes zero bytes, then the end marker. Its Huffman tables
// have one 1-bit code each: a baseline block takes two zero bits (no DC difference, end of
// block), a block of a progressive DC scan one.
inline std::vector<uint8_t> CraftedJpeg(int width, int height, size_t scanBytes, bool progressive) {
  std::vector<uint8_t> file = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  file.insert(file.end(), 64, 1);
  file.insert(file.end(), {0xFF, static_cast<uint8_t>(progressive ? 0xC2 : 0xC0), 0x00, 0x0B, 8});
  PutBigEndian16(file, static_cast<uint32_t>(height));
  PutBigEndian16(file, static_cast<uint32_t>(width));
  file.insert(file.end(), {1, 1, 0x11, 0});
  for (const uint8_t tableClass : {0x00, 0x10}) {
    file.insert(file.end(), {0xFF, 0xC4, 0x00, 0x14, tableClass, 1});
    file.insert(file.end(), 15, 0);
    file.push_back(0);  // the one symbol: DC category 0, or the AC end of block
  }
  file.insert(file.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, static_cast<uint8_t>(progressive ? 0 : 63), 0});
  file.insert(file.end(), scanBytes, 0);
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

// A 4-bit or 8-bit RLE bitmap file of the given size around the RLE stream rle.
inline std::vector<uint8_t> CraftedRleBmp(int width, int height, int bitCount, const std::vector<uint8_t>& rle) {
  const uint32_t paletteBytes = 4u << bitCount;
  const uint32_t pixelOffset = 14 + 40 + paletteBytes;
  std::vector<uint8_t> file = {'B', 'M'};
  PutLittleEndian(file, pixelOffset + rle.size(), 4);
  PutLittleEndian(file, 0, 4);
  PutLittleEndian(file, pixelOffset, 4);
  PutLittleEndian(file, 40, 4);
  PutLittleEndian(file, static_cast<uint32_t>(width), 4);
  PutLittleEndian(file, static_cast<uint32_t>(height), 4);
  PutLittleEndian(file, 1, 2);
  PutLittleEndian(file, static_cast<uint32_t>(bitCount), 2);
  PutLittleEndian(file, bitCount == 4 ? 2 : 1, 4);
  PutLittleEndian(file, rle.size(), 4);
  file.insert(file.end(), 16, 0);  // resolution and colour counts
  for (uint32_t i = 0; i < paletteBytes / 4; ++i) file.insert(file.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  file.insert(file.end(), rle.begin(), rle.end());
  return file;
}

// An RLE stream of runs of 255 pixels, two bytes each, ended by the end-of-bitmap code.
inline std::vector<uint8_t> RunsOf255(size_t runs) {
  std::vector<uint8_t> rle;
  for (size_t i = 0; i < runs; ++i) rle.insert(rle.end(), {255, 0x11});
  rle.insert(rle.end(), {0, 1});
  return rle;
}

// A CUT picture of width x height pixels of index 1, in repeat packets of up to 127 pixels.
inline std::vector<uint8_t> CraftedCut(int width, int height) {
  std::vector<uint8_t> file;
  PutLittleEndian(file, static_cast<uint32_t>(width), 2);
  PutLittleEndian(file, static_cast<uint32_t>(height), 2);
  PutLittleEndian(file, 0, 2);
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> row;
    for (int left = width; left > 0; left -= 127) row.insert(row.end(), {uint8_t(0x80 | std::min(left, 127)), 1});
    row.push_back(0);
    PutLittleEndian(file, row.size(), 2);
    file.insert(file.end(), row.begin(), row.end());
  }
  return file;
}

}  // namespace kolbrix::test

namespace kolbrix::test {

inline void PutBigEndian32(std::vector<uint8_t>& bytes, uint32_t value) {
  PutBigEndian16(bytes, value >> 16);
  PutBigEndian16(bytes, value & 0xFFFF);
}

// One row of width samples of value 1 in runs of 127, as SGI and RLA pack them.
inline std::vector<uint8_t> RunsOf127(int width, bool endMark) {
  std::vector<uint8_t> row;
  for (int left = width; left > 0; left -= 127) row.insert(row.end(), {uint8_t(std::min(left, 127)), 1});
  if (endMark) row.push_back(0);
  return row;
}

// A grey RLE SGI picture whose row table points every row at the same packed row.
inline std::vector<uint8_t> SgiOfOneSharedRow(int width, int height) {
  std::vector<uint8_t> file = {0x01, 0xDA, 1, 1, 0, 2};
  PutBigEndian16(file, static_cast<uint32_t>(width));
  PutBigEndian16(file, static_cast<uint32_t>(height));
  PutBigEndian16(file, 1);
  file.resize(512);
  const std::vector<uint8_t> row = RunsOf127(width, true);
  const auto start = static_cast<uint32_t>(512 + 8 * height);
  for (int y = 0; y < height; ++y) PutBigEndian32(file, start);
  for (int y = 0; y < height; ++y) PutBigEndian32(file, static_cast<uint32_t>(row.size()));
  file.insert(file.end(), row.begin(), row.end());
  return file;
}

// An RGB RLA picture whose row offsets all point at the same three packed channel rows.
inline std::vector<uint8_t> RlaOfOneSharedRow(int width, int height) {
  std::vector<uint8_t> file(8);
  for (const int value : {0, width - 1, 0, height - 1}) PutBigEndian16(file, static_cast<uint32_t>(value));
  file.resize(20);
  PutBigEndian16(file, 3);  // colour channels
  PutBigEndian16(file, 0);  // no matte
  file.resize(740);
  const auto start = static_cast<uint32_t>(740 + 4 * height);
  for (int y = 0; y < height; ++y) PutBigEndian32(file, start);
  // Runs of 127 copies of one byte: a count of 126, then the byte.
  std::vector<uint8_t> channel;
  for (int left = width; left > 0; left -= 127) channel.insert(channel.end(), {uint8_t(std::min(left, 127) - 1), 1});
  for (int c = 0; c < 3; ++c) {
    PutBigEndian16(file, static_cast<uint32_t>(channel.size()));
    file.insert(file.end(), channel.begin(), channel.end());
  }
  return file;
}

// An uncompressed grey TIFF of one row per strip, every strip at the same row of bytes.
inline std::vector<uint8_t> TiffOfOneSharedRow(int width, int height) {
  std::vector<uint8_t> file = {'I', 'I', 42, 0};
  PutLittleEndian(file, 8, 4);
  const uint32_t entries = 9;
  const uint32_t offsetsAt = 8 + 2 + 12 * entries + 4;
  const uint32_t countsAt = offsetsAt + 4 * static_cast<uint32_t>(height);
  const uint32_t rowAt = countsAt + 4 * static_cast<uint32_t>(height);
  PutLittleEndian(file, entries, 2);
  const uint32_t tags[][4] = {{256, 4, 1, uint32_t(width)},
                              {257, 4, 1, uint32_t(height)},
                              {258, 3, 1, 8},
                              {259, 3, 1, 1},
                              {262, 3, 1, 1},
                              {273, 4, uint32_t(height), offsetsAt},
                              {277, 3, 1, 1},
                              {278, 4, 1, 1},
                              {279, 4, uint32_t(height), countsAt}};
  for (const auto& tag : tags) {
    PutLittleEndian(file, tag[0], 2);
    PutLittleEndian(file, tag[1], 2);
    PutLittleEndian(file, tag[2], 4);
    PutLittleEndian(file, tag[3], 4);
  }
  PutLittleEndian(file, 0, 4);  // no next directory
  for (int y = 0; y < height; ++y) PutLittleEndian(file, rowAt, 4);
  for (int y = 0; y < height; ++y) PutLittleEndian(file, static_cast<uint32_t>(width), 4);
  file.insert(file.end(), static_cast<size_t>(width), 0x80);
  return file;
}

}  // namespace kolbrix::test

namespace kolbrix::test {

// A GIF of width x height pixels of one colour whose LZW codes are the longest the table allows:
// each code stands for one pixel more than the last, until the 4096 entries are taken, then the
// longest string again and again (about 2730 pixels a byte, the most LZW can pack).
inline std::vector<uint8_t> UniformGif(int width, int height) {
  std::vector<uint8_t> packed;
  uint32_t bits = 0;
  int count = 0;
  const auto put = [&](uint32_t code, int size) {
    bits |= code << count;
    for (count += size; count >= 8; count -= 8, bits >>= 8) packed.push_back(static_cast<uint8_t>(bits));
  };
  // Codes of two bits a pixel: 4 clears, 5 ends, 6 is the first entry (two pixels); code c stands
  // for c - 4 pixels.
  int size = 3, next = 6;
  put(4, size);
  put(0, size);
  for (uint64_t done = 1, total = uint64_t(width) * uint64_t(height); done < total;) {
    const uint64_t left = total - done;
    uint64_t code = next < 4096 ? next : 4095;
    if (code - 4 > left) code = left >= 2 ? left + 4 : 0;
    put(static_cast<uint32_t>(code), size);
    done += code == 0 ? 1 : code - 4;
    if (next < 4096 && ++next == (1 << size) && size < 12) ++size;
  }
  put(5, size);
  if (count > 0) packed.push_back(static_cast<uint8_t>(bits));
  std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
  PutLittleEndian(file, static_cast<uint32_t>(width), 2);
  PutLittleEndian(file, static_cast<uint32_t>(height), 2);
  file.insert(file.end(), {0x81, 0, 0, 0, 0, 0, 255, 255, 255, 0, 128, 255, 0, 0, 0});  // four colours
  file.insert(file.end(), {',', 0, 0, 0, 0});
  PutLittleEndian(file, static_cast<uint32_t>(width), 2);
  PutLittleEndian(file, static_cast<uint32_t>(height), 2);
  file.insert(file.end(), {0, 2});
  for (size_t at = 0; at < packed.size(); at += 255) {
    const size_t block = std::min<size_t>(255, packed.size() - at);
    file.push_back(static_cast<uint8_t>(block));
    file.insert(file.end(), packed.begin() + static_cast<long>(at), packed.begin() + static_cast<long>(at + block));
  }
  file.insert(file.end(), {0, ';'});
  return file;
}

}  // namespace kolbrix::test
