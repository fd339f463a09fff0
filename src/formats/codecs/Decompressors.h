#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kolbrix::formats {

// The decoders of compressed pixel data (TIFF LZW, PackBits, PCX, Targa, SGI, CUT, RLA, GIF)
// share this shape: one call expands one block of packed bytes.
class TDecoder {
 public:
  virtual ~TDecoder() = default;
  // Expands at most packedSize bytes from source into at most unpackedSize bytes of target.
  // source is advanced past the bytes consumed. A decoder never reads beyond packedSize bytes and
  // never stores a byte beyond unpackedSize.
  virtual void ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) = 0;
};

// TIFF's LZW: codes of 9 to 12 bits, most significant bit first, the code width growing one code
// early. Every block starts with fresh tables, so a strip decodes even without a leading clear code.
class TTIFFLZW : public TDecoder {
 public:
  TTIFFLZW();
  void ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) override;

 private:
  static constexpr int kTableSize = 4096;

  // A string of the table. Codes 0 to 255 point at their own byte in a constant table. Every
  // later string is the string of the code before it plus the first byte of the string after, so
  // it stands in the output already written.
  struct TString {
    const uint8_t* Bytes;
    size_t Length;
  };

  std::array<TString, kTableSize> table_{};
};

// Apple's PackBits run-length scheme as TIFF uses it (compression 32773).
class TPackbitsRLE : public TDecoder {
 public:
  void ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) override;
};

// Targa run-length packets of whole pixels: a header byte h gives n = (h & 127) + 1 pixels,
// repeated from one pixel when bit 7 is set, else copied. A packet that runs past the end of the
// block is cut there and its remaining pixels are skipped, so that the next block starts with the
// next packet.
class TTargaRLE : public TDecoder {
 public:
  // bytesPerPixel outside 1 ... 4 decodes nothing.
  explicit TTargaRLE(int bytesPerPixel) : bytesPerPixel_(bytesPerPixel) {}
  void ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) override;

 private:
  int bytesPerPixel_;
};

// PCX run-length bytes: a byte of 192 or more repeats the next byte (byte & 63) times; any other
// byte stands for itself.
class TPCXRLE : public TDecoder {
 public:
  void ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) override;
};

// The LZW variant of GIF image data: variable code widths from the minimum code size + 1 up to 12
// bits, codes packed least significant bit first. Target bytes that the data do not reach are left
// as the caller filled them. A code beyond the table, or a first code after a clear that is no
// literal, raises "GIF LZW: invalid opcode.".
class TGIFLZW : public TDecoder {
 public:
  explicit TGIFLZW(int minimumCodeSize) : initialCodeSize_(minimumCodeSize) {}
  // Decodes one image's data in one call.
  void ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) override;

  // Decodes one image's data in pieces (a row at a time, say): Restart, then Continue as often as
  // needed, each time with the source as the call before left it. Continue returns the bytes it
  // stored; a string cut by the end of one piece goes on in the next.
  void Restart();
  size_t Continue(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize);

  // How the last call ended: at the end code, or with the packed data exhausted first.
  bool ReachedEndCode() const { return reachedEndCode_; }
  bool RanOutOfData() const { return ranOutOfData_; }
  size_t Produced() const { return produced_; }

  // The most bytes that packedSize bytes of data can decode to at this minimum code size: every
  // code one byte longer than the one before while the table grows, then the longest string of
  // the full table again and again.
  static uint64_t MostOutput(uint64_t packedSize, int minimumCodeSize);

 private:
  static constexpr int kTableSize = 4096;
  void ClearTable();

  int initialCodeSize_;
  std::array<uint16_t, kTableSize> prefix_{};
  std::array<uint8_t, kTableSize> suffix_{};
  // The string being output, last byte first; what a full target left of it waits here.
  std::array<uint8_t, kTableSize + 1> stack_{};
  size_t pending_ = 0;
  int codeSize_ = 0;
  uint32_t codeMask_ = 0;
  uint32_t nextFree_ = 0;
  bool havePrevious_ = false;
  uint32_t previous_ = 0;
  uint8_t firstByte_ = 0;
  uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
  bool reachedEndCode_ = false;
  bool ranOutOfData_ = false;
  size_t produced_ = 0;
};

// SGI run-length rows: the low 7 bits of a control value count samples; with bit 7 set that many
// literal samples follow, otherwise the next sample is repeated; a count of 0 ends the row.
// Samples (and control values) are one byte or 16-bit big-endian words; of a word sample the
// high byte is stored, so the output has one byte per sample either way.
class TSGIRLE : public TDecoder {
 public:
  explicit TSGIRLE(int bytesPerSample = 1) : bytesPerSample_(bytesPerSample) {}
  void ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) override;

 private:
  int bytesPerSample_;
};

// Wavefront RLA run-length channel rows: a signed control byte c; c < 0 copies -c literal bytes,
// c >= 0 repeats the next byte c + 1 times.
class TRLARLE : public TDecoder {
 public:
  void ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) override;
};

// Dr. Halo CUT rows: packets up to a 0 byte; a control byte with bit 7 set repeats the next byte
// (c and 127) times, otherwise c literal bytes follow. The whole row is consumed, up to and
// including its 0 byte, even past a full target; a row that ends before its 0 byte raises
// EReadError.
class TCUTRLE : public TDecoder {
 public:
  void ExpandBlock(const uint8_t*& source, uint8_t* target, size_t packedSize, size_t unpackedSize) override;
};

}  // namespace kolbrix::formats
