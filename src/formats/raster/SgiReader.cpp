#include "formats/raster/SgiReader.h"

#include <cstring>
#include <vector>

#include "formats/codecs/ByteStretches.h"
#include "formats/codecs/Decompressors.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

const char* const kNotSgi = "Not a valid sgi, bw or rgb(a) image.";
constexpr uint16_t kSgiMagic = 474;
constexpr int64_t kHeaderSize = 512;
constexpr uint8_t kVerbatim = 0;
constexpr uint8_t kRunLength = 1;
// A run-length packet of two control or sample values yields at most this many samples.
constexpr uint64_t kMaxRunLength = 127;

struct TSgiHeader {
  uint8_t Storage = kVerbatim;
  int BytesPerChannel = 1;
  int Width = 0;
  int Height = 0;
  int Channels = 0;
};

TSgiHeader ReadHeader(TStream& file) {
  if (file.Size() < kHeaderSize) throw EReadError();
  if (file.ReadUInt16BE() != kSgiMagic) throw Exception(kNotSgi);
  TSgiHeader header;
  header.Storage = file.ReadByte();
  header.BytesPerChannel = file.ReadByte();
  file.ReadUInt16BE();  // dimension: implied by the sizes
  header.Width = file.ReadUInt16BE();
  header.Height = file.ReadUInt16BE();
  header.Channels = file.ReadUInt16BE();
  if ((header.Storage != kVerbatim && header.Storage != kRunLength) ||
      (header.BytesPerChannel != 1 && header.BytesPerChannel != 2) || header.Channels == 0)
    throw Exception(kNotSgi);
  return header;
}

// Red, green, blue and alpha for 3 and 4 channels; otherwise the first channel as grey.
int ChannelsShown(int channels) { return channels == 3 || channels == 4 ? channels : 1; }

// The offsets and lengths of every row of the channels shown, from the tables after the header.
struct TRowTables {
  std::vector<uint32_t> Starts;
  std::vector<uint32_t> Lengths;
};

// Rows may share their bytes (some writers store equal rows once), but shared bytes fill no
// more than one of the rows: above 4096 x 4096 pixels, the bytes all rows cover together, each
// counted once, must be packets enough for every sample of the picture.
void RefuseRowsSharingTooFewBytes(const TSgiHeader& header, const TRowTables& tables) {
  constexpr uint64_t kMostPixelsOfSharedRows = uint64_t{4096} * 4096;
  const uint64_t pixels = uint64_t{static_cast<uint32_t>(header.Width)} * static_cast<uint32_t>(header.Height);
  if (pixels <= kMostPixelsOfSharedRows) return;
  std::vector<TByteStretch> stretches;
  stretches.reserve(tables.Starts.size());
  for (size_t k = 0; k < tables.Starts.size(); ++k) stretches.push_back({tables.Starts[k], tables.Lengths[k]});
  const uint64_t packets = CoveredBytes(std::move(stretches)) / header.BytesPerChannel / 2;
  if (CheckedMul(pixels, static_cast<uint64_t>(ChannelsShown(header.Channels))) > packets * kMaxRunLength)
    throw Exception(kNotSgi);
}

// Each row lies inside the file and is long enough to fill the picture's width, so the picture is
// no bigger than the file allows.
TRowTables ReadRowTables(TStream& file, const TSgiHeader& header) {
  const uint64_t entries = CheckedMul(header.Height, header.Channels);
  const uint64_t tablesEnd = CheckedAdd(kHeaderSize, CheckedMul(entries, 8));
  const uint64_t fileSize = static_cast<uint64_t>(file.Size());
  if (tablesEnd > fileSize) throw EReadError();
  const size_t used = static_cast<size_t>(header.Height) * ChannelsShown(header.Channels);
  TRowTables tables{std::vector<uint32_t>(used), std::vector<uint32_t>(used)};
  file.SetPosition(kHeaderSize);
  for (uint32_t& start : tables.Starts) start = file.ReadUInt32BE() & 0x3FFFFFFF;
  file.SetPosition(kHeaderSize + static_cast<int64_t>(entries) * 4);
  for (uint32_t& length : tables.Lengths) length = file.ReadUInt32BE() & 0x3FFFFFFF;
  for (size_t k = 0; k < used; ++k) {
    if (static_cast<uint64_t>(tables.Starts[k]) + tables.Lengths[k] > fileSize) throw EReadError();
    const uint64_t packets = tables.Lengths[k] / header.BytesPerChannel / 2;
    if (packets * kMaxRunLength < static_cast<uint64_t>(header.Width)) throw Exception(kNotSgi);
  }
  RefuseRowsSharingTooFewBytes(header, tables);
  return tables;
}

// A verbatim file holds every sample of the channels shown.
void CheckVerbatimSize(TStream& file, const TSgiHeader& header) {
  const uint64_t rowBytes = CheckedMul(header.Width, header.BytesPerChannel);
  const uint64_t pixelBytes = CheckedMul(CheckedMul(rowBytes, header.Height), ChannelsShown(header.Channels));
  if (CheckedAdd(kHeaderSize, pixelBytes) > static_cast<uint64_t>(file.Size())) throw EReadError();
}

// Gives each channel row of the picture as one byte per sample, checked against the file.
class TChannelRows {
 public:
  TChannelRows(TMemoryStream& file, const TSgiHeader& header)
      : file_(file), header_(header), shown_(ChannelsShown(header.Channels)), decoder_(header.BytesPerChannel) {
    if (header.Storage == kVerbatim)
      CheckVerbatimSize(file, header);
    else
      tables_ = ReadRowTables(file, header);
    if (header.Storage == kRunLength || header.BytesPerChannel != 1)
      samples_.resize(static_cast<size_t>(header.Width) * shown_);
  }

  // Row 0 is the bottom row of the picture.
  const uint8_t* Row(int channel, int row) {
    const uint8_t* memory = file_.Memory();
    const size_t width = static_cast<size_t>(header_.Width);
    const size_t index = static_cast<size_t>(channel) * header_.Height + row;
    if (header_.Storage == kVerbatim) {
      const uint8_t* packed = memory + kHeaderSize + index * width * header_.BytesPerChannel;
      if (header_.BytesPerChannel == 1) return packed;
      uint8_t* target = samples_.data() + channel * width;
      for (size_t x = 0; x < width; ++x) target[x] = packed[2 * x];  // the high byte
      return target;
    }
    const uint8_t* source = memory + tables_.Starts[index];
    uint8_t* target = samples_.data() + channel * width;
    std::memset(target, 0, width);
    decoder_.ExpandBlock(source, target, tables_.Lengths[index], width);
    return target;
  }

 private:
  TMemoryStream& file_;
  const TSgiHeader& header_;
  const int shown_;
  TSGIRLE decoder_;
  TRowTables tables_;
  std::vector<uint8_t> samples_;
};

}  // namespace

const TGraphicClass& TSGIGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TSGIGraphic>("TSGIGraphic", TBitmap::ClassInfo());
  return info;
}

void TSGIGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  TMemoryStream file;
  file.LoadFromStream(stream);
  const TSgiHeader header = ReadHeader(file);
  TChannelRows rows(file, header);

  const int shown = ChannelsShown(header.Channels);
  SetPixelFormat(shown == 3 ? pf24bit : shown == 4 ? pf32bit : pf8bit);
  if (shown == 1) SetPalette(GreyPalette(256));
  SetSize(header.Width, header.Height);

  const size_t width = static_cast<size_t>(header.Width);
  for (int row = 0; row < header.Height; ++row) {
    uint8_t* line = ScanLine(header.Height - 1 - row);
    if (shown == 1) {
      std::memcpy(line, rows.Row(0, row), width);
      continue;
    }
    const uint8_t* red = rows.Row(0, row);
    const uint8_t* green = rows.Row(1, row);
    const uint8_t* blue = rows.Row(2, row);
    const uint8_t* alpha = shown == 4 ? rows.Row(3, row) : nullptr;
    for (size_t x = 0; x < width; ++x, line += shown) {
      line[0] = blue[x];
      line[1] = green[x];
      line[2] = red[x];
      if (alpha) line[3] = alpha[x];
    }
  }
}

TImageFacts ReadSgiFacts(TStream& stream) {
  const TSgiHeader header = ReadHeader(stream);
  if (header.Storage == kVerbatim)
    CheckVerbatimSize(stream, header);
  else
    ReadRowTables(stream, header);
  CheckFactsSize(header.Width, header.Height);
  return {.Width = header.Width, .Height = header.Height, .BitsPerPixel = 8 * header.BytesPerChannel * header.Channels};
}

}  // namespace kolbrix::formats
