#include "formats/png/PngRows.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "formats/core/ByteOrder.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Streams.h"
#include "formats/png/PngChunkFrame.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngCodec.h"
#include "formats/png/PngImageData.h"

namespace kolbrix::formats {

namespace {

constexpr TChunkName kIhdr = MakeChunkName("IHDR");
constexpr TChunkName kIdat = MakeChunkName("IDAT");
constexpr TChunkName kIend = MakeChunkName("IEND");

constexpr TChunkName kGama = MakeChunkName("gAMA");
constexpr TChunkName kChrm = MakeChunkName("cHRM");

// Chunks that leave the pixels of the picture as the rows give them.
bool LeavesPixelsAlone(const TChunkName& name) {
  for (const char* kind : {"pHYs", "tIME", "tEXt", "iTXt", "sRGB", "bKGD"})
    if (name == MakeChunkName(kind)) return true;
  return false;
}

struct TChunkHead {
  uint32_t Length;
  TChunkName Name;
};

// Walks the chunks of a file, counting the position itself: asking a file stream for it, or
// for what remains, at each of thousands of chunks would cost its buffer each time.
class TChunkWalk {
 public:
  explicit TChunkWalk(TStream& stream) : stream_(stream), next_(stream.Position()), end_(stream.Size()) {}

  // The next chunk's head, the stream left at its data, once the last chunk's data and CRC were
  // read or skipped; none past the end of the file or where the chunk would end beyond it.
  std::optional<TChunkHead> Next() {
    uint8_t head[8];
    if (stream_.Read(head, 8) != 8) return std::nullopt;
    const TChunkHead chunk{Be32(head), {char(head[4]), char(head[5]), char(head[6]), char(head[7])}};
    data_ = next_ + 8;
    if (int64_t{chunk.Length} + 4 > end_ - data_) return std::nullopt;
    next_ = data_ + chunk.Length + 4;
    return chunk;
  }

  void Skip() { stream_.SetPosition(next_); }
  // Where the data of the chunk Next gave start, and what follows that chunk.
  int64_t DataPosition() const { return data_; }
  int64_t RemainingAfter() const { return end_ - next_; }

 private:
  TStream& stream_;
  int64_t next_;
  const int64_t end_;
  int64_t data_ = 0;
};

// Where the image data start, once every chunk of the file up to IEND has been seen to be one
// the rows can be read with.
struct TRowLayout {
  int64_t ImageData = 0;
  uint32_t FirstLength = 0;
};

bool ReadsAsRows(const TChunkIHDR& header, int64_t remaining) {
  if (header.CompressionMethod != 0 || header.FilterMethod != 0 || header.InterlaceMethod != 0) return false;
  if (header.BitDepth != 8 || (header.ColorType != 2 && header.ColorType != 6)) return false;
  if (header.Width == 0 || header.Height == 0 || header.Width > kMostPngSide || header.Height > kMostPngSide)
    return false;
  // as the whole read, a file too short to hold the image data
  const uint64_t pixelBytes = uint64_t{header.Width} * header.Height * (header.ColorType == 6 ? 4 : 3);
  return pixelBytes / 1032 <= static_cast<uint64_t>(remaining) + 64;
}

// Reads the chunks as the whole read does, with their CRCs, up to IEND; none where one of them
// is not for the rows. The owner takes the gamma of a gAMA chunk before the image data.
std::optional<TRowLayout> SurveyChunks(TStream& stream, TPNGObject& owner, TChunkIHDR& header) {
  uint8_t signature[8];
  if (stream.Read(signature, 8) != 8 || !std::equal(signature, signature + 8, kPngSignature)) return std::nullopt;
  TChunkWalk walk(stream);
  std::optional<TChunkHead> chunk = walk.Next();
  if (!chunk || chunk->Name != kIhdr || chunk->Length != 13) return std::nullopt;
  TChunk fields(owner, kIhdr);
  fields.LoadFromStream(stream, kIhdr, chunk->Length);
  header.ReadFields(fields.Data().data());
  if (!ReadsAsRows(header, walk.RemainingAfter())) return std::nullopt;
  TRowLayout layout;
  while ((chunk = walk.Next()) && chunk->Name != kIend) {
    if (chunk->Name == kIdat || chunk->Name == kChrm) {
      if (chunk->Name == kIdat && layout.ImageData == 0) layout = {walk.DataPosition(), chunk->Length};
      // the whole read passes over these, and over IDAT chunks after the first run
      walk.Skip();
    } else if (LeavesPixelsAlone(chunk->Name) || (chunk->Name == kGama && layout.ImageData == 0)) {
      TChunk::Create(owner, chunk->Name)->LoadFromStream(stream, chunk->Name, chunk->Length);
    } else {
      return std::nullopt;
    }
  }
  if (!chunk || layout.ImageData == 0) return std::nullopt;
  stream.SetPosition(layout.ImageData);
  return layout;
}

class TPngRows : public TRowReader {
 public:
  TPngRows(TStream& stream, const TRowLayout& layout, const TChunkIHDR& header, const TGammaTable& gamma,
           const TReadContext& context)
      : rows_(stream, layout.FirstLength, header, gamma),
        hasAlpha_(header.ColorType == 6),
        width_(header.Width),
        color_(hasAlpha_ ? size_t{header.Width} * 3 : 0),
        alpha_(hasAlpha_ ? header.Width : 0) {
    SetShape(static_cast<int>(header.Width), static_cast<int>(header.Height), pf24bit, {}, context.PixelBufferLimit);
  }

  void ReadRow(uint8_t* row) override {
    const size_t pixelBytes = size_t{width_} * 3;
    std::memset(row + pixelBytes, 0, static_cast<size_t>(BytesPerRow()) - pixelBytes);
    if (!hasAlpha_) return rows_.Next(row, nullptr);
    rows_.Next(color_.data(), alpha_.data());
    ComposeOntoWhite(row);
  }

 private:
  void ComposeOntoWhite(uint8_t* row) const {
    const uint8_t* color = color_.data();
    for (uint32_t x = 0; x < width_; ++x, color += 3, row += 3)
      for (int c = 0; c < 3; ++c) row[c] = BlendSample(color[c], 255, alpha_[x]);
  }

  TImageDataRows rows_;
  const bool hasAlpha_;
  const uint32_t width_;
  std::vector<uint8_t> color_, alpha_;
};

}  // namespace

std::unique_ptr<TRowReader> OpenPngRows(TStream& stream, const TReadContext& context) {
  TPNGObject owner;
  TChunkIHDR header(owner);
  const std::optional<TRowLayout> layout = SurveyChunks(stream, owner, header);
  if (!layout) return nullptr;
  return std::make_unique<TPngRows>(stream, *layout, header, owner.GammaTable(), context);
}

}  // namespace kolbrix::formats
