// Hostile GIF files claim huge frames with little data: both readers must refuse them before
// they allocate, while data that really fill a frame still decode.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>
#include <random>

#include "formats/codecs/Decompressors.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"
#include "formats/gif/GifCodec.h"
#include "formats/gif/GifReader.h"

namespace kolbrix::test {
namespace {

using namespace formats;

// Low byte first, as GIF stores its words; bits above the sixteenth are dropped, so 65535 is the
// largest value that survives.
void PutWord(std::vector<uint8_t>& bytes, int value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Packs codes least significant bit first with the decoder's code widths.
class TCodePacker {
 public:
  // Two codes after the literals are reserved, for clear and end. Size 2 gives clear code 4, first
  // free entry 6 and codes of 3 bits.
  explicit TCodePacker(int minimumCodeSize)
      : clear_(1u << minimumCodeSize), codeSize_(minimumCodeSize + 1), nextFree_(clear_ + 2) {}

  // The first code defines no table entry, so it returns before nextFree_ moves. From then on each
  // code takes one entry until 4096, and the width grows when the entry taken is the last one that
  // fits. With size 2 the third code takes entry 7, so the fourth is 4 bits wide. At sizes 0 and 1
  // the first free entry is already past that point, and the width never grows.
  void Put(uint32_t code) {
    bits_ |= uint64_t{code} << count_;
    count_ += codeSize_;
    while (count_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
    if (!started_) {
      started_ = true;
      return;
    }
    if (nextFree_ < 4096) {
      if (nextFree_ == (1u << codeSize_) - 1 && codeSize_ < 12) ++codeSize_;
      ++nextFree_;
    }
  }
  uint32_t NextFree() const { return nextFree_; }
  uint32_t CodeMask() const { return (1u << codeSize_) - 1; }
  // Call it after the last Put: the leftover bits go out as one byte padded with zeros.
  std::vector<uint8_t> Bytes() {
    if (count_ > 0) bytes_.push_back(static_cast<uint8_t>(bits_));
    count_ = 0;
    return bytes_;
  }

 private:
  uint32_t clear_;
  int codeSize_;
  uint32_t nextFree_;
  bool started_ = false;
  uint64_t bits_ = 0;
  int count_ = 0;
  std::vector<uint8_t> bytes_;
};

// The longest output LZW codes can give: each code names the string being defined until the
// table is full, then its last entry again and again (extraCodes of those). The bits that pad the
// last byte are too few for a 12-bit code, or read as literal 0 codes at the smallest sizes.
std::vector<uint8_t> LongestLzwData(int minimumCodeSize, int extraCodes) {
  TCodePacker packer(minimumCodeSize);
  packer.Put(0);
  while (packer.NextFree() < 4096) {
    // At sizes 0 and 1 the mask stays below the first free entry, so no code can name a defined
    // string and literal 0 is sent instead. From size 2 up, the newest entry is sent, one pixel
    // longer than the string before it; entry n then holds n - clear pixels.
    const uint32_t newest = std::min(packer.CodeMask(), packer.NextFree());
    packer.Put(newest >= (1u << minimumCodeSize) + 2 ? newest : 0);
  }
  for (int i = 0; i < extraCodes; ++i)
    packer.Put(std::min<uint32_t>(packer.CodeMask(), 4095) >= (1u << minimumCodeSize) + 2 ? 4095 : 0);
  return packer.Bytes();
}

// The claimed size is independent of what Data decodes to, which lets a test ask for far more
// pixels than it supplies.
struct TFrame {
  int Width;
  int Height;
  int MinimumCodeSize;
  std::vector<uint8_t> Data;
};

std::vector<uint8_t> GifFile(int width, int height, const std::vector<TFrame>& frames) {
  std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
  PutWord(file, width);
  PutWord(file, height);
  // Flag 0x80 announces a global table of two colours, black and white, so the frames need no
  // local table.
  file.insert(file.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
  for (const TFrame& frame : frames) {
    file.insert(file.end(), {',', 0, 0, 0, 0});
    PutWord(file, frame.Width);
    PutWord(file, frame.Height);
    file.push_back(0);
    file.push_back(static_cast<uint8_t>(frame.MinimumCodeSize));
    // Data go out in blocks of at most 255 bytes, each behind its length, and a zero length ends
    // the chain. A frame without data writes just that zero.
    for (size_t i = 0; i < frame.Data.size(); i += 255) {
      const size_t size = std::min<size_t>(255, frame.Data.size() - i);
      file.push_back(static_cast<uint8_t>(size));
      file.insert(file.end(), frame.Data.begin() + static_cast<long>(i),
                  frame.Data.begin() + static_cast<long>(i + size));
    }
    file.push_back(0);
  }
  file.push_back(';');
  return file;
}

// The peak never falls during the process, so the difference of two readings shows how far the
// work between them pushed it up.
long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(GifLZW, TheMostOutputIsWhatTheLongestCodesDecodeTo) {
  for (const int minimumCodeSize : {0, 1, 2, 5, 8, 11}) {
    SCOPED_TRACE(minimumCodeSize);
    const std::vector<uint8_t> packed = LongestLzwData(minimumCodeSize, 100);
    const uint64_t most = TGIFLZW::MostOutput(packed.size(), minimumCodeSize);
    // The 64 spare bytes let a decoder that passes the bound show it in Produced() rather than
    // stop at the end of the buffer.
    std::vector<uint8_t> target(most + 64);
    const uint8_t* source = packed.data();
    TGIFLZW decoder(minimumCodeSize);
    decoder.ExpandBlock(source, target.data(), packed.size(), target.size());
    EXPECT_EQ(decoder.Produced(), most);
  }
  // Random data never decode to more than the bound.
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    const int minimumCodeSize = 2 + trial % 7;
    std::vector<uint8_t> packed(1 + random() % 600);
    for (uint8_t& byte : packed) byte = static_cast<uint8_t>(random());
    const uint64_t most = TGIFLZW::MostOutput(packed.size(), minimumCodeSize);
    std::vector<uint8_t> target(most + 64);
    const uint8_t* source = packed.data();
    TGIFLZW decoder(minimumCodeSize);
    try {
      decoder.ExpandBlock(source, target.data(), packed.size(), target.size());
    } catch (const Exception&) {
      // Random codes may be invalid, and an exception is a fair answer to them; the bound is
      // checked for the data that decode.
      continue;
    }
    EXPECT_LE(decoder.Produced(), most);
  }
}

TEST(GifLZW, DecodingInPiecesGivesWhatOneCallGives) {
  const std::vector<uint8_t> packed = LongestLzwData(2, 3);
  std::vector<uint8_t> whole(TGIFLZW::MostOutput(packed.size(), 2));
  const uint8_t* source = packed.data();
  TGIFLZW(2).ExpandBlock(source, whole.data(), packed.size(), whole.size());

  TGIFLZW decoder(2);
  decoder.Restart();
  std::vector<uint8_t> pieces;
  source = packed.data();
  // Piece sizes run 1 to 37 and start over, so calls stop at many points inside a string and the
  // decoder must carry the rest over. 37 is also the size of the buffer.
  for (size_t piece = 1; !decoder.ReachedEndCode() && !decoder.RanOutOfData(); piece = piece % 37 + 1) {
    uint8_t buffer[37];
    const size_t stored = decoder.Continue(source, buffer, packed.data() + packed.size() - source, piece);
    pieces.insert(pieces.end(), buffer, buffer + stored);
  }
  EXPECT_EQ(pieces, whole);
}

// The two readers the program has for GIF data.
const std::pair<const char*, std::function<void(const std::vector<uint8_t>&)>> kReaders[] = {
    {"first-image reader",
     [](const std::vector<uint8_t>& bytes) {
       TMemoryStream stream(bytes);
       TGIFGraphic().LoadFromStream(stream);
     }},
    {"image model",
     [](const std::vector<uint8_t>& bytes) {
       TMemoryStream stream(bytes);
       TGIFImage().LoadFromStream(stream);
     }},
};

TEST(GifReaders, HugeFramesAreRefusedBeforeTheirPixelsAreMade) {
  const std::vector<TFrame> smallData(3, TFrame{32768, 32768, 0, std::vector<uint8_t>(32768)});
  // Enough codes of the longest strings for all 65535 x 65535 pixels: only the limit refuses it.
  const uint64_t longest = 4095 - 256;
  // The longest string at size 8 is 3839 pixels, so 4294836225 / 3839 + 1 gives 1118739 codes. The
  // 64-bit product is needed because 65535 x 65535 overflows int.
  const auto codesForAll = static_cast<int>(uint64_t{65535} * 65535 / longest + 1);
  const struct {
    const char* Name;
    std::vector<uint8_t> File;
  } cases[] = {
      {"65535 x 65535, one-bit codes", GifFile(65535, 65535, {{65535, 65535, 0, std::vector<uint8_t>(131068)}})},
      {"65535 x 65535, data that fill it", GifFile(65535, 65535, {{65535, 65535, 8, LongestLzwData(8, codesForAll)}})},
      {"three frames of 32768 x 32768", GifFile(32768, 32768, smallData)},
  };
  for (const auto& c : cases) {
    for (const auto& [reader, read] : kReaders) {
      SCOPED_TRACE(std::string(c.Name) + ", " + reader);
      // Read after the files are built, so their own memory is not counted against the reader.
      const long before = PeakResidentKilobytes();
      EXPECT_THROW(read(c.File), Exception);
      EXPECT_LT(PeakResidentKilobytes() - before, 64 * 1024);
    }
  }
}

TEST(GifReaders, DataThatFillTheirFrameDecode) {
  const TFrame frame{4096, 1100, 2, LongestLzwData(2, 1200)};
  // 1200 codes of 4091 pixels exceed the 4505600 needed, so a refusal below cannot be put down to
  // short data.
  ASSERT_GE(TGIFLZW::MostOutput(frame.Data.size(), 2), uint64_t{4096} * 1100);
  const std::vector<uint8_t> file = GifFile(4096, 1100, {frame});
  for (const auto& [reader, read] : kReaders) {
    SCOPED_TRACE(reader);
    EXPECT_NO_THROW(read(file));
  }
}

TEST(GifModel, TheFramesTogetherStayWithinThePixelLimit) {
  // 3 << 20 is exactly three frames of 1024 x 1024 pixels: the third must still fit and the fourth
  // must not. Each frame has data enough, as 300 codes of 3839 pixels pass 1048576.
  const TReadContext threeMegabytes{.PixelBufferLimit = 3 << 20};
  const TFrame frame{1024, 1024, 8, LongestLzwData(8, 300)};
  TGIFImage image;
  TMemoryStream three(GifFile(1024, 1024, {frame, frame, frame}));
  EXPECT_NO_THROW(image.LoadFromStream(three, threeMegabytes));
  EXPECT_EQ(image.Images().Count(), 3);
  TMemoryStream four(GifFile(1024, 1024, {frame, frame, frame, frame}));
  EXPECT_THROW(image.LoadFromStream(four, threeMegabytes), GIFException);

  // Frames whose data run short still open, but no more of them than a small image holds.
  const TFrame empty{1024, 1024, 8, {}};
  // Here the default limits apply: four empty frames claim 4194304 pixels and load, a fifth makes
  // 5242880 and is refused.
  TMemoryStream short4(GifFile(1024, 1024, {empty, empty, empty, empty}));
  EXPECT_NO_THROW(image.LoadFromStream(short4));
  TMemoryStream short5(GifFile(1024, 1024, {empty, empty, empty, empty, empty}));
  EXPECT_THROW(image.LoadFromStream(short5), GIFException);
}

}  // namespace
}  // namespace kolbrix::test
