#include "formats/codecs/Decompressors.h"

#include <algorithm>
#include <cstring>

#include "formats/core/Exceptions.h"

namespace kolbrix::formats {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
constexpr int kMaxCodeSize = 12;

[[noreturn]] void InvalidLzwCode() { throw Exception("TIF LZW: invalid opcode."); }
[[noreturn]] void InvalidGifCode() { throw Exception("GIF LZW: invalid opcode."); }

// Each byte value once, and room for whole-word copies beyond the last.
constexpr std::array<uint8_t, 256 + 16> kByteValues = [] {
  std::array<uint8_t, 256 + 16> values{};
  for (int i = 0; i < 256; ++i) values[i] = static_cast<uint8_t>(i);
  return values;
}();

}  // namespace

TTIFFLZW::TTIFFLZW() {
  for (int i = 0; i < 256; ++i) table_[i] = {&kByteValues[i], 1};
}

void TTIFFLZW::ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) {
  // Every block starts as after a clear code.
  int codeSize = 9;
  int codeMask = 511;
  int nextCode = kFirstFreeCode;
  const uint8_t* in = source;
  const uint8_t* const end = source + packedSize;
  uint64_t bits = 0;  // pending bits, from the top down
  int bitCount = 0;
  bool afterClear = true;
  TString previous{};  // where the previous code's string was written
  uint8_t* out = target;
  uint8_t* const outEnd = target + unpackedSize;
  while (out != outEnd) {
    if (bitCount < codeSize) {
      if (end - in >= 8) {
        // Eight bytes at once; the bits of a partly taken byte are or-ed in again next time.
        uint64_t word;
        std::memcpy(&word, in, 8);
        bits |= __builtin_bswap64(word) >> bitCount;
        in += (63 - bitCount) >> 3;
        bitCount |= 56;
      } else {
        while (bitCount <= 56 && in != end) {
          bits |= static_cast<uint64_t>(*in++) << (56 - bitCount);
          bitCount += 8;
        }
        if (bitCount < codeSize) break;
      }
    }
    const int code = static_cast<int>(bits >> (64 - codeSize));
    bits <<= codeSize;
    bitCount -= codeSize;

    if (code == kEndCode) break;
    if (code == kClearCode) {
      codeSize = 9;
      codeMask = 511;
      nextCode = kFirstFreeCode;
      afterClear = true;
      continue;
    }
    if (code > nextCode || (afterClear && code >= kClearCode)) InvalidLzwCode();
    // A code defined by itself: the previous string and its own first byte, overlapping its output.
    const bool selfDefined = code == nextCode;
    if (!afterClear && nextCode < kTableSize) {
      // The new string: the previous one and the byte written next, the first of this code's.
      table_[nextCode] = {previous.Bytes, previous.Length + 1};
      ++nextCode;
      if (nextCode == codeMask && codeSize < kMaxCodeSize) {
        ++codeSize;
        codeMask = (1 << codeSize) - 1;
      }
    }
    afterClear = false;
    const TString string = table_[code];
    const size_t length = std::min<size_t>(string.Length, outEnd - out);
    if (length <= 16 && outEnd - out >= 16 && !selfDefined) {
      // The most frequent, short strings as two whole words; the bytes beyond are written over next.
      uint64_t words[2];
      std::memcpy(words, string.Bytes, 16);
      std::memcpy(out, words, 16);
    } else if (!selfDefined) {
      std::memcpy(out, string.Bytes, length);
    } else {
      for (size_t i = 0; i < length; ++i) out[i] = string.Bytes[i];
    }
    previous = {out, string.Length};
    out += length;
  }
  // Bytes taken into the bit buffer but not used are given back.
  source = in - bitCount / 8;
}

void TPackbitsRLE::ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) {
  const uint8_t* in = source;
  const uint8_t* const end = source + packedSize;
  size_t written = 0;
  while (in != end && written < unpackedSize) {
    const int control = static_cast<int8_t>(*in++);
    const size_t room = unpackedSize - written;
    if (control >= 0) {
      const size_t count = std::min<size_t>(control + 1, end - in);
      std::memcpy(target + written, in, std::min(count, room));
      in += count;
      written += std::min(count, room);
    } else if (control != -128 && in != end) {
      const size_t count = std::min<size_t>(1 - control, room);
      std::memset(target + written, *in++, count);
      written += count;
    }
  }
  source = in;
}

namespace {

// Targa packets of pixels of PixelSize bytes; the size is fixed at compile time so that the pixel
// copies become plain moves.
template <size_t PixelSize>
void ExpandTargaPackets(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) {
  const uint8_t* const end = source + packedSize;
  size_t produced = 0;
  while (produced < unpackedSize && source < end) {
    const uint8_t header = *source++;
    const size_t count = (header & 127u) + 1;
    const size_t stored = std::min(count, (unpackedSize - produced) / PixelSize);
    if (header & 128u) {
      if (static_cast<size_t>(end - source) < PixelSize) break;
      uint8_t* out = target + produced;
      for (size_t i = 0; i < stored; ++i, out += PixelSize) std::memcpy(out, source, PixelSize);
      source += PixelSize;
    } else {
      const size_t available = static_cast<size_t>(end - source) / PixelSize;
      std::memcpy(target + produced, source, std::min(stored, available) * PixelSize);
      if (available < count) {
        source = end;
        break;
      }
      source += count * PixelSize;
    }
    produced += stored * PixelSize;
    if (stored < count) break;
  }
}

}  // namespace

void TTargaRLE::ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) {
  switch (bytesPerPixel_) {
    case 1: ExpandTargaPackets<1>(source, target, packedSize, unpackedSize); break;
    case 2: ExpandTargaPackets<2>(source, target, packedSize, unpackedSize); break;
    case 3: ExpandTargaPackets<3>(source, target, packedSize, unpackedSize); break;
    case 4: ExpandTargaPackets<4>(source, target, packedSize, unpackedSize); break;
    default: break;
  }
}

void TPCXRLE::ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) {
  const uint8_t* const end = source + packedSize;
  size_t produced = 0;
  while (produced < unpackedSize && source < end) {
    // Eight bytes below 192 (no count among them) stand for themselves.
    while (end - source >= 8 && unpackedSize - produced >= 8) {
      uint64_t bytes;
      std::memcpy(&bytes, source, 8);
      if (bytes & (bytes << 1) & 0x8080808080808080) break;
      std::memcpy(target + produced, source, 8);
      source += 8;
      produced += 8;
    }
    if (produced == unpackedSize || source == end) break;
    const uint8_t value = *source++;
    if (value < 192) {
      target[produced++] = value;
      continue;
    }
    if (source == end) break;
    const size_t count = std::min<size_t>(value & 63u, unpackedSize - produced);
    std::memset(target + produced, *source++, count);
    produced += count;
  }
}

void TGIFLZW::ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) {
  Restart();
  Continue(source, target, packedSize, unpackedSize);
}

void TGIFLZW::Restart() {
  if (initialCodeSize_ < 0 || initialCodeSize_ > 11) InvalidGifCode();
  const uint32_t clearCode = 1u << initialCodeSize_;
  for (uint32_t i = 0; i < clearCode; ++i) {
    prefix_[i] = 0;
    suffix_[i] = static_cast<uint8_t>(i);
  }
  ClearTable();
  pending_ = 0;
  bitBuffer_ = 0;
  bitCount_ = 0;
  reachedEndCode_ = false;
  ranOutOfData_ = false;
  produced_ = 0;
}

void TGIFLZW::ClearTable() {
  codeSize_ = initialCodeSize_ + 1;
  codeMask_ = (1u << codeSize_) - 1;
  nextFree_ = (1u << initialCodeSize_) + 2;
  havePrevious_ = false;
}

size_t TGIFLZW::Continue(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) {
  ranOutOfData_ = false;
  const uint32_t clearCode = 1u << initialCodeSize_;
  const uint32_t endCode = clearCode + 1;
  const uint8_t* in = source;
  const uint8_t* const inEnd = source + packedSize;
  size_t out = 0;
  while (pending_ > 0 && out < unpackedSize) target[out++] = stack_[--pending_];

  while (out < unpackedSize && !reachedEndCode_) {
    while (bitCount_ < codeSize_) {
      if (in == inEnd) {
        ranOutOfData_ = true;
        goto done;
      }
      bitBuffer_ |= static_cast<uint32_t>(*in++) << bitCount_;
      bitCount_ += 8;
    }
    uint32_t code = bitBuffer_ & codeMask_;
    bitBuffer_ >>= codeSize_;
    bitCount_ -= codeSize_;

    if (code == endCode) {
      reachedEndCode_ = true;
      break;
    }
    if (code == clearCode) {
      ClearTable();
      continue;
    }
    if (code > nextFree_) InvalidGifCode();
    if (!havePrevious_) {
      // Only a literal can start a string: no other entry is defined yet.
      if (code > clearCode) InvalidGifCode();
      firstByte_ = suffix_[code];
      target[out++] = firstByte_;
      previous_ = code;
      havePrevious_ = true;
      continue;
    }

    const uint32_t incoming = code;
    size_t top = 0;
    if (code == nextFree_) {
      stack_[top++] = firstByte_;
      code = previous_;
    }
    while (code > clearCode) {
      // A well-formed table always leads back to a literal well within its size; a longer chain
      // is an entry that refers to itself.
      if (top >= kTableSize) InvalidGifCode();
      stack_[top++] = suffix_[code];
      code = prefix_[code];
    }
    firstByte_ = suffix_[code];
    stack_[top++] = firstByte_;

    // Once all 4096 entries are defined the table stays as it is until the next clear code.
    if (nextFree_ < kTableSize) {
      prefix_[nextFree_] = static_cast<uint16_t>(previous_);
      suffix_[nextFree_] = firstByte_;
      if (nextFree_ == codeMask_ && codeSize_ < 12) {
        ++codeSize_;
        codeMask_ = (1u << codeSize_) - 1;
      }
      ++nextFree_;
    }
    previous_ = incoming;
    while (top > 0 && out < unpackedSize) target[out++] = stack_[--top];
    pending_ = top;
  }
done:
  source = in;
  produced_ = out;
  return out;
}

uint64_t TGIFLZW::MostOutput(uint64_t packedSize, int minimumCodeSize) {
  if (minimumCodeSize < 0 || minimumCodeSize > 11) return 0;
  // The same code widths as the decoder, with every code choosing the longest string it can
  // name: the string just being defined (previous + 1 byte) while that fits in the code width,
  // else the newest entry it can reach. A clear code only shortens what follows.
  const uint32_t clearCode = 1u << minimumCodeSize;
  std::array<uint32_t, kTableSize> length{};
  int codeSize = minimumCodeSize + 1;
  uint32_t codeMask = (1u << codeSize) - 1;
  uint32_t nextFree = clearCode + 2;
  uint64_t bits = packedSize * 8;
  uint64_t total = 0;
  uint64_t previous = 0;
  auto longestReachable = [&] {
    const uint32_t newest = std::min(codeMask, nextFree - 1);
    return newest >= clearCode + 2 ? uint64_t{length[newest]} : uint64_t{1};
  };
  while (bits >= static_cast<uint64_t>(codeSize) && nextFree < kTableSize) {
    bits -= static_cast<uint64_t>(codeSize);
    if (previous == 0) {
      previous = 1;
      total += 1;
      continue;
    }
    const uint64_t output = nextFree <= codeMask ? previous + 1 : longestReachable();
    length[nextFree] = static_cast<uint32_t>(previous + 1);
    if (nextFree == codeMask && codeSize < 12) {
      ++codeSize;
      codeMask = (1u << codeSize) - 1;
    }
    ++nextFree;
    previous = output;
    total += output;
  }
  // A full table no longer changes: each further code repeats its longest reachable string.
  if (nextFree >= kTableSize) total += bits / static_cast<uint64_t>(codeSize) * longestReachable();
  return total;
}

void TSGIRLE::ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) {
  // Word samples keep their high byte, which comes first; the control word's count is in its low byte.
  const size_t step = static_cast<size_t>(bytesPerSample_);
  const size_t countOffset = step - 1;
  const uint8_t* const end = source + packedSize / step * step;
  size_t stored = 0;
  while (end - source >= static_cast<ptrdiff_t>(step) && stored < unpackedSize) {
    const uint8_t control = source[countOffset];
    source += step;
    const size_t count = control & 0x7F;
    if (count == 0) break;
    const size_t room = unpackedSize - stored;
    if (control & 0x80) {
      const size_t available = static_cast<size_t>(end - source) / step;
      const size_t taken = std::min(count, available);
      const size_t kept = std::min(taken, room);
      if (step == 1) {
        std::memcpy(target + stored, source, kept);
      } else {
        for (size_t k = 0; k < kept; ++k) target[stored + k] = source[k * step];
      }
      stored += kept;
      source += taken * step;
    } else {
      if (end - source < static_cast<ptrdiff_t>(step)) break;
      const size_t kept = std::min(count, room);
      std::memset(target + stored, source[0], kept);
      stored += kept;
      source += step;
    }
  }
}

void TRLARLE::ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) {
  const uint8_t* const end = source + packedSize;
  size_t stored = 0;
  while (source < end && stored < unpackedSize) {
    const int control = static_cast<int8_t>(*source++);
    const size_t room = unpackedSize - stored;
    if (control < 0) {
      const size_t taken = std::min(static_cast<size_t>(-control), static_cast<size_t>(end - source));
      const size_t kept = std::min(taken, room);
      std::memcpy(target + stored, source, kept);
      stored += kept;
      source += taken;
    } else {
      if (source == end) break;
      const size_t kept = std::min(static_cast<size_t>(control) + 1, room);
      std::memset(target + stored, *source++, kept);
      stored += kept;
    }
  }
}

void TCUTRLE::ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) {
  const uint8_t* const end = source + packedSize;
  size_t stored = 0;
  for (;;) {
    if (source == end) throw EReadError();
    const uint8_t control = *source++;
    if (control == 0) return;
    const size_t count = control & 0x7F;
    const size_t room = unpackedSize - stored;
    if (control & 0x80) {
      if (source == end) throw EReadError();
      const size_t kept = std::min(count, room);
      std::memset(target + stored, *source++, kept);
      stored += kept;
    } else {
      if (static_cast<size_t>(end - source) < count) throw EReadError();
      const size_t kept = std::min(count, room);
      std::memcpy(target + stored, source, kept);
      stored += kept;
      source += count;
    }
  }
}

}  // namespace kolbrix::formats
