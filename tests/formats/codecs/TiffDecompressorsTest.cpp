#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/codecs/Decompressors.h"
#include "formats/core/Exceptions.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using TBytes = std::vector<uint8_t>;

// Packs LZW codes most significant bit first with TIFF's code widths (one code early).
TBytes PackLzwCodes(const std::vector<int>& codes) {
  TBytes bytes;
  uint64_t bits = 0;
  int bitCount = 0;
  int codeSize = 9;
  int nextCode = 258;
  bool previous = false;
  for (int code : codes) {
    bits = (bits << codeSize) | static_cast<uint64_t>(code);
    bitCount += codeSize;
    while (bitCount >= 8) {
      bytes.push_back(static_cast<uint8_t>(bits >> (bitCount - 8)));
      bitCount -= 8;
    }
    if (code == 256) {
      codeSize = 9, nextCode = 258, previous = false;
      continue;
    }
    if (previous && nextCode < 4096) ++nextCode;
    previous = true;
    if (nextCode == (1 << codeSize) - 1 && codeSize < 12) ++codeSize;
  }
  if (bitCount > 0) bytes.push_back(static_cast<uint8_t>(bits << (8 - bitCount)));
  return bytes;
}

std::string Expand(TDecoder& decoder, const TBytes& packed, size_t unpackedSize, size_t* consumed = nullptr) {
  std::string out(unpackedSize, '\0');
  const uint8_t* source = packed.data();
  decoder.ExpandBlock(source, reinterpret_cast<uint8_t*>(out.data()), packed.size(), unpackedSize);
  if (consumed) *consumed = static_cast<size_t>(source - packed.data());
  return out;
}

TEST(TiffLzwTest, DecodesStreamsWithAndWithoutLeadingClearCode) {
  TTIFFLZW lzw;
  // A B, then the new code 258 = "AB", then the not-yet-defined code 260 = "ABA" (prefix + its own first byte).
  EXPECT_EQ(Expand(lzw, PackLzwCodes({'A', 'B', 258, 260, 257}), 7), "ABABABA");
  EXPECT_EQ(Expand(lzw, PackLzwCodes({256, 'A', 'B', 258, 260, 257}), 7), "ABABABA");
  // The same decoder object starts every block with fresh tables.
  EXPECT_EQ(Expand(lzw, PackLzwCodes({'x', 258, 257}), 3), "xxx");
}

TEST(TiffLzwTest, StopsAtTheUnpackedSizeAndAtTheEndCode) {
  TTIFFLZW lzw;
  EXPECT_EQ(Expand(lzw, PackLzwCodes({'A', 'B', 258, 260, 257}), 5), "ABABA");
  EXPECT_EQ(Expand(lzw, PackLzwCodes({'A', 257, 'B'}), 3), std::string("A\0\0", 3));
}

TEST(TiffLzwTest, GrowsTheCodeWidthOneCodeEarly) {
  // 253 codes fill the table up to 510, then the next code comes with 10 bits.
  std::vector<int> codes;
  std::string expected;
  for (int i = 0; i < 254; ++i) {
    codes.push_back(i);
    expected += static_cast<char>(i);
  }
  codes.push_back(300);  // entry 300 was made from the codes 42 and 43
  expected += std::string{char(42), char(43)};
  codes.push_back(257);
  TTIFFLZW lzw;
  EXPECT_EQ(Expand(lzw, PackLzwCodes(codes), expected.size()), expected);
}

TEST(TiffLzwTest, RefusesUndefinedCodes) {
  TTIFFLZW lzw;
  for (const auto& codes : {std::vector<int>{'A', 300}, std::vector<int>{256, 258}, std::vector<int>{258}}) {
    try {
      Expand(lzw, PackLzwCodes(codes), 16);
      ADD_FAILURE() << "accepted code " << codes.back();
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "TIF LZW: invalid opcode.");
    }
  }
}

TEST(PackbitsTest, ExpandsLiteralRunsAndRepeatsAndSkipsTheNoOperation) {
  // The example of the PackBits description.
  const TBytes packed = {0xFE, 0xAA, 0x02, 0x80, 0x00, 0x2A, 0xFD, 0xAA, 0x03, 0x80, 0x00, 0x2A, 0x22, 0xF7, 0xAA};
  const TBytes expectedBytes = {0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A, 0x22};
  const std::string expected = std::string(expectedBytes.begin(), expectedBytes.end()) + std::string(10, '\xAA');
  TPackbitsRLE packbits;
  size_t consumed = 0;
  EXPECT_EQ(Expand(packbits, packed, expected.size(), &consumed), expected);
  EXPECT_EQ(consumed, packed.size());
  EXPECT_EQ(Expand(packbits, {0x80, 0x00, 'z'}, 1), "z");
}

TEST(PackbitsTest, NeverWritesBeyondTheUnpackedSizeNorReadsBeyondThePackedSize) {
  TPackbitsRLE packbits;
  EXPECT_EQ(Expand(packbits, {0x81, 'r'}, 5), "rrrrr");                        // a run of 128 cut to 5
  EXPECT_EQ(Expand(packbits, {0x7F, 'a', 'b'}, 4), std::string("ab\0\0", 4));  // literal cut by the input
  EXPECT_EQ(Expand(packbits, {0xFF}, 2), std::string(2, '\0'));                // a run without its byte
}

}  // namespace
}  // namespace kolbrix::formats
