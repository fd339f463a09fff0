#include "formats/raster/RlaReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/codecs/ByteStretches.h"
#include "formats/codecs/Decompressors.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

const char* const kNotRgb = "RLA: image must be RGB(A).";
const char* const kBadRla = "RLA: invalid image.";
constexpr int64_t kHeaderSize = 740;
constexpr int64_t kChannelBitsOffset = 658;
// A run of two packed bytes yields at most 128 bytes, so a channel row of n bytes at most 64 n.
constexpr uint64_t kMaxExpansion = 64;

struct TRlaHeader {
  int Width = 0;
  int Height = 0;
  bool BottomUp = false;
  int ColorChannels = 0;
  int MatteChannels = 0;
  bool HasMatte = false;
};

// Channels of more than 8 bits (10, 16, or 32 for floating point) would be read as bytes and show
// a wrong picture: they are refused. 0 is what older writers put for 8.
void RequireByteChannels(TStream& file) {
  file.SetPosition(kChannelBitsOffset);
  const int bits = static_cast<int16_t>(file.ReadUInt16BE());
  if (bits == 0 || bits == 8) return;
  if (bits == 32) throw Exception("RLA: floating-point channels are not supported.");
  throw Exception(FormatText("RLA: %d-bit channels are not supported.", bits));
}

TRlaHeader ReadHeader(TStream& file) {
  if (file.Size() < kHeaderSize) throw EReadError();
  file.SetPosition(8);  // the full window is not used
  const int activeLeft = static_cast<int16_t>(file.ReadUInt16BE());
  const int activeRight = static_cast<int16_t>(file.ReadUInt16BE());
  const int activeBottom = static_cast<int16_t>(file.ReadUInt16BE());
  const int activeTop = static_cast<int16_t>(file.ReadUInt16BE());
  file.SetPosition(20);  // past frame and storage type
  TRlaHeader header;
  header.ColorChannels = static_cast<int16_t>(file.ReadUInt16BE());
  header.MatteChannels = std::max<int>(static_cast<int16_t>(file.ReadUInt16BE()), 0);
  header.HasMatte = header.MatteChannels > 0;
  if (header.ColorChannels != 3 && header.ColorChannels != 4) throw Exception(kNotRgb);
  RequireByteChannels(file);
  header.Width = activeRight - activeLeft + 1;
  header.Height = std::abs(activeBottom - activeTop) + 1;
  header.BottomUp = activeBottom < activeTop;
  if (header.Width <= 0) throw Exception(kBadRla);
  return header;
}

// Where the packed bytes of one channel row lie in the file.
struct TPackedChannel {
  int64_t Offset = 0;
  uint16_t Length = 0;
};

// Channel rows that share their bytes fill no more than one of them: the bytes all rows cover
// together, each counted once, must expand to every sample of the picture.
void RefuseRowsSharingTooFewBytes(const std::vector<TPackedChannel>& channels, const TRlaHeader& header) {
  std::vector<TByteStretch> stretches;
  stretches.reserve(channels.size());
  for (const TPackedChannel& channel : channels)
    stretches.push_back({static_cast<uint64_t>(channel.Offset), channel.Length});
  const uint64_t samples = CheckedMul(static_cast<uint64_t>(header.Width), channels.size());
  if (samples > CheckedMul(CoveredBytes(std::move(stretches)), kMaxExpansion)) throw Exception(kBadRla);
}

// Finds the red, green, blue (and matte) channel rows of every row and checks them against the
// file, before anything is allocated: each lies inside the file and can fill the picture's width.
std::vector<TPackedChannel> LocateChannelRows(TStream& file, const TRlaHeader& header, int channelsRead) {
  const int64_t size = file.Size();
  if (kHeaderSize + 4 * static_cast<int64_t>(header.Height) > size) throw EReadError();
  std::vector<TPackedChannel> channels;
  channels.reserve(static_cast<size_t>(header.Height) * channelsRead);
  // The matte follows every colour channel, of which only the first three are shown.
  const int channelsPassed = header.HasMatte ? header.ColorChannels + 1 : 3;
  for (int row = 0; row < header.Height; ++row) {
    file.SetPosition(kHeaderSize + 4 * static_cast<int64_t>(row));
    int64_t position = file.ReadUInt32BE();
    for (int channel = 0; channel < channelsPassed; ++channel) {
      if (position > size - 2) throw EReadError();
      file.SetPosition(position);
      const uint16_t length = file.ReadUInt16BE();
      position += 2;
      if (length > size - position) throw EReadError();
      if (channel < 3 || channel == header.ColorChannels) {
        if (length * kMaxExpansion < static_cast<uint64_t>(header.Width)) throw Exception(kBadRla);
        channels.push_back({position, length});
      }
      position += length;
    }
  }
  RefuseRowsSharingTooFewBytes(channels, header);
  return channels;
}

// RLA colours are premultiplied by the matte, as if drawn onto black: onto white they gain what
// the matte leaves. The matte stays the fourth byte.
void PremultipliedOntoWhite(uint8_t* bgra, size_t width) {
  for (size_t x = 0; x < width; ++x, bgra += 4)
    for (int c = 0; c < 3; ++c) bgra[c] = static_cast<uint8_t>(std::min(bgra[c] + 255 - bgra[3], 255));
}

}  // namespace

const TGraphicClass& TRLAGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TRLAGraphic>("TRLAGraphic", TBitmap::ClassInfo());
  return info;
}

void TRLAGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  TMemoryStream file;
  file.LoadFromStream(stream);
  const TRlaHeader header = ReadHeader(file);
  const int channelsRead = header.HasMatte ? 4 : 3;
  const std::vector<TPackedChannel> packed = LocateChannelRows(file, header, channelsRead);

  SetPixelFormat(header.HasMatte ? pf32bit : pf24bit);
  SetSize(header.Width, header.Height);

  const size_t width = static_cast<size_t>(header.Width);
  std::vector<uint8_t> samples(width * channelsRead);
  TRLARLE decoder;
  // Stored red, green, blue, matte; the bitmap holds blue, green, red, matte.
  constexpr int kBitmapChannel[] = {2, 1, 0, 3};
  for (int row = 0; row < header.Height; ++row) {
    for (int channel = 0; channel < channelsRead; ++channel) {
      const TPackedChannel& where = packed[static_cast<size_t>(row) * channelsRead + channel];
      const uint8_t* source = file.Memory() + where.Offset;
      uint8_t* target = samples.data() + kBitmapChannel[channel] * width;
      std::memset(target, 0, width);
      decoder.ExpandBlock(source, target, where.Length, width);
    }
    uint8_t* line = ScanLine(header.BottomUp ? header.Height - 1 - row : row);
    for (size_t x = 0; x < width; ++x, line += channelsRead)
      for (int channel = 0; channel < channelsRead; ++channel) line[channel] = samples[channel * width + x];
    if (header.HasMatte) PremultipliedOntoWhite(ScanLine(header.BottomUp ? header.Height - 1 - row : row), width);
  }
}

TImageFacts ReadRlaFacts(TStream& stream) {
  const TRlaHeader header = ReadHeader(stream);
  LocateChannelRows(stream, header, header.HasMatte ? 4 : 3);
  return {.Width = header.Width,
          .Height = header.Height,
          .BitsPerPixel = 8 * (header.ColorChannels + header.MatteChannels)};
}

}  // namespace kolbrix::formats
