#include "formats/png/PngFacts.h"

#include <algorithm>
#include <vector>

#include "formats/codecs/ExifOrientation.h"
#include "formats/core/ByteOrder.h"
#include "formats/core/Streams.h"
#include "formats/png/PngChunkFrame.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngCodec.h"
#include "formats/png/PngErrors.h"
#include "formats/png/PngImageData.h"

namespace kolbrix::formats {

namespace {

constexpr int64_t kCrcSize = 4;

// The orientation of an eXIf chunk's data, read and checked as a decode reads the chunk.
int ReadExifOrientation(TStream& stream, const TChunkName& name, uint32_t length) {
  std::vector<uint8_t> data(length);
  ReadPngBytes(stream, data.data(), length);
  ReadAndCheckPngCrc(stream, ChunkCrc(name, data.data(), length));
  return ExifOrientation(data.data(), data.size());
}

// Walks the chunks after the header to the end, as a decode walks them, without reading the image
// data: the first eXIf chunk gives the orientation wherever it stands (some writers put it after
// the image data, where a decode finds it too), an iCCP chunk tells of a colour profile.
void ReadChunkFacts(TStream& stream, int64_t position, TImageFacts& facts) {
  const TChunkName kExif = MakeChunkName("eXIf");
  const int64_t size = stream.Size();
  bool imageData = false;
  for (;;) {
    uint8_t head[8];
    stream.SetPosition(position);
    ReadPngBytes(stream, head, sizeof head);
    const uint32_t length = Be32(head);
    const TChunkName name{static_cast<char>(head[4]), static_cast<char>(head[5]), static_cast<char>(head[6]),
                          static_cast<char>(head[7])};
    position += 8;
    if (int64_t{length} + kCrcSize > size - position) throw EPngUnexpectedEnd();
    if (name == MakeChunkName("IEND")) break;
    if (name == kExif && !facts.Orientation) facts.Orientation = ReadExifOrientation(stream, name, length);
    if (name == MakeChunkName("iCCP")) facts.Profile = true;
    imageData = imageData || name == MakeChunkName("IDAT");
    position += int64_t{length} + kCrcSize;
  }
  if (!imageData) throw EPNGNoImageData();
  facts.Orientation = facts.Orientation.value_or(1);
  facts.Profile = facts.Profile.value_or(false);
}

}  // namespace

TImageFacts ReadPngFacts(TStream& stream) {
  const int64_t start = stream.Position();
  uint8_t head[8 + 8 + 13];
  if (stream.Read(head, sizeof head) != sizeof head || !std::equal(head, head + 8, kPngSignature))
    throw EPNGInvalidFileHeader();
  if (!std::equal(head + 12, head + 16, "IHDR")) throw EPNGIHDRNotFirst();
  TPNGObject png;
  TChunkIHDR header(png);
  header.ReadFields(head + 16);
  header.CheckHeaderFields();
  TImageFacts facts{.Width = static_cast<int>(header.Width),
                    .Height = static_cast<int>(header.Height),
                    .BitsPerPixel = PngBitsPerPixel(header.ColorType, header.BitDepth)};
  ReadChunkFacts(stream, start + 8 + 8 + Be32(head + 8) + kCrcSize, facts);
  return facts;
}

}  // namespace kolbrix::formats
