#include "formats/raster/PortableMapReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Palettes.h"
#include "formats/core/RowReader.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

const char* const kNotPpm = "Not a valid ppm file.";
const char* const kReadError = "PPM: Stream read error.";
constexpr uint64_t kMaxNumber = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kMaxSampleValue = 65535;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The text and raw parts of a portable map, read through a buffer of 4096 bytes.
class TPnmInput {
 public:
  explicit TPnmInput(TStream& stream) : stream_(stream) {}

  uint8_t Next() {
    if (position_ == filled_ && !Refill()) throw Exception(kReadError);
    return buffer_[position_++];
  }

  // Bytes left in the buffer and the stream.
  uint64_t Remaining() {
    return (filled_ - position_) + static_cast<uint64_t>(std::max<int64_t>(stream_.Remaining(), 0));
  }

  // A decimal number: characters up to the first digit are skipped ("#" drops the rest of its
  // line), then digits are taken and the first character after them is consumed. The end of the
  // input ends a number; large values saturate.
  uint64_t ReadNumber() {
    uint8_t c = SkipToDigit();
    uint64_t value = 0;
    for (;;) {
      value = std::min(value * 10 + (c - '0'), kMaxNumber);
      if (position_ == filled_ && !Refill()) return value;
      c = buffer_[position_++];
      if (!IsDigit(c)) return value;
    }
  }

  // One pixel of a text bitmap: the next digit, separated or not.
  int ReadBit() { return (SkipToDigit() - '0') & 1; }

  void ReadBytes(uint8_t* target, size_t count) {
    const size_t buffered = std::min(count, filled_ - position_);
    std::memcpy(target, buffer_ + position_, buffered);
    position_ += buffered;
    target += buffered;
    count -= buffered;
    if (count >= kBufferSize) {
      if (stream_.Read(target, static_cast<int64_t>(count)) != static_cast<int64_t>(count)) throw Exception(kReadError);
      return;
    }
    for (; count > 0; --count) *target++ = Next();
  }

 private:
  static constexpr size_t kBufferSize = 4096;

  bool Refill() {
    const int64_t got = stream_.Read(buffer_, kBufferSize);
    filled_ = static_cast<size_t>(std::max<int64_t>(got, 0));
    position_ = 0;
    return filled_ > 0;
  }

  uint8_t SkipToDigit() {
    uint8_t c = Next();
    while (!IsDigit(c)) {
      if (c == '#')
        while (c != '\n' && c != '\r') c = Next();
      c = Next();
    }
    return c;
  }

  TStream& stream_;
  uint8_t buffer_[kBufferSize];
  size_t position_ = 0;
  size_t filled_ = 0;
};

// The map's type, from the character after the "P" of its first line.
int ReadMagic(TPnmInput& input) {
  if (input.Next() != 'P') throw Exception(kNotPpm);
  const uint8_t c = input.Next();
  if (!IsDigit(c)) {
    const std::string text = c == '\r' || c == '\n' || c == '#' ? "" : std::string(1, static_cast<char>(c));
    throw Exception("'" + text + "' n'est pas une valeur entière correcte");
  }
  return c - '0';
}

int ReadDimension(TPnmInput& input) {
  const uint64_t value = input.ReadNumber();
  if (value > static_cast<uint64_t>(std::numeric_limits<int>::max())) throw Exception(kNotPpm);
  return static_cast<int>(value);
}

// Sample values 0 ... maximum scaled to 0 ... 255; values above the maximum are white.
class TSampleScale {
 public:
  explicit TSampleScale(uint64_t maximum) {
    if (maximum == 0 || maximum > kMaxSampleValue) throw Exception(kNotPpm);
    levels_.resize(maximum + 1);
    for (uint64_t v = 0; v <= maximum; ++v) levels_[v] = static_cast<uint8_t>((v * 255 + maximum / 2) / maximum);
  }
  uint8_t operator()(uint64_t value) const { return value < levels_.size() ? levels_[value] : 255; }
  bool TwoBytes() const { return levels_.size() > 256; }
  bool Identity() const { return levels_.size() == 256; }

 private:
  std::vector<uint8_t> levels_;
};

struct TMapLayout {
  TPixelFormat Format = pf24bit;
  int Samples = 3;  // per pixel
  bool Raw = false;
  bool HasMaximum = true;
};

TMapLayout LayoutOf(int type) {
  switch (type) {
    case 1: return {pf1bit, 1, false, false};
    case 2: return {pf8bit, 1, false, true};
    case 3: return {pf24bit, 3, false, true};
    case 4: return {pf1bit, 1, true, false};
    case 5: return {pf8bit, 1, true, true};
    case 6: return {pf24bit, 3, true, true};
    default: throw Exception(kNotPpm);
  }
}

TPalette BitmapPalette() { return {{255, 255, 255, 0}, {0, 0, 0, 0}}; }

void ReadTextBitmapRow(TPnmInput& input, uint8_t* line, int width) {
  std::memset(line, 0, static_cast<size_t>(width + 7) / 8);
  for (int x = 0; x < width; ++x)
    if (input.ReadBit()) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// Text grey and colour rows; colour is stored blue, green, red unless asked red first.
void ReadTextRow(TPnmInput& input, uint8_t* line, int width, int samples, const TSampleScale& scale, bool redFirst) {
  for (int x = 0; x < width; ++x, line += samples)
    for (int s = 0; s < samples; ++s) line[redFirst ? s : samples - 1 - s] = scale(input.ReadNumber());
}

// Raw grey and colour rows of one or two bytes per sample (the latter big-endian).
void ReadRawRow(TPnmInput& input, uint8_t* line, std::vector<uint8_t>& wide, int width, int samples,
                const TSampleScale& scale, bool redFirst) {
  const size_t count = static_cast<size_t>(width) * samples;
  if (scale.TwoBytes()) {
    input.ReadBytes(wide.data(), 2 * count);
    for (size_t k = 0; k < count; ++k) line[k] = scale((wide[2 * k] << 8) | wide[2 * k + 1]);
  } else {
    input.ReadBytes(line, count);
    if (!scale.Identity())
      for (size_t k = 0; k < count; ++k) line[k] = scale(line[k]);
  }
  if (samples == 3 && !redFirst)
    for (size_t k = 0; k < count; k += 3) std::swap(line[k], line[k + 2]);
}

// What the first lines of a portable map say, checked against the bytes the file holds.
struct TMapHeader {
  TMapLayout Layout;
  int Width = 0;
  int Height = 0;
  uint64_t Maximum = 1;
  uint64_t RawRowBytes = 0;

  int BitsPerPixel() const { return Layout.Format == pf1bit ? 1 : Layout.Samples * (Maximum > 255 ? 16 : 8); }
};

TMapHeader ReadMapHeader(TPnmInput& input) {
  TMapHeader header{.Layout = LayoutOf(ReadMagic(input))};
  header.Width = ReadDimension(input);
  header.Height = ReadDimension(input);
  if (header.Layout.HasMaximum) header.Maximum = input.ReadNumber();
  if (header.Maximum == 0 || header.Maximum > kMaxSampleValue) throw Exception(kNotPpm);

  // Every pixel needs its bytes (raw) or at least one character per sample (text) in the file.
  const TMapLayout& layout = header.Layout;
  const uint64_t samples = CheckedMul(CheckedMul(header.Width, header.Height), layout.Samples);
  header.RawRowBytes = layout.Format == pf1bit
                           ? (static_cast<uint64_t>(header.Width) + 7) / 8
                           : CheckedMul(header.Width, layout.Samples * (header.Maximum > 255 ? 2 : 1));
  const uint64_t needed = layout.Raw ? CheckedMul(header.RawRowBytes, header.Height) : samples;
  if (needed > input.Remaining()) throw Exception(kReadError);
  return header;
}

// The rows of a portable map, read as they come in the file.
class TPortableMapRows : public TRowReader {
 public:
  TPortableMapRows(TStream& stream, uint64_t pixelBufferLimit) : input_(stream) {
    const TMapHeader header = ReadMapHeader(input_);
    layout_ = header.Layout;
    scale_.emplace(header.Maximum);
    rawRowBytes_ = header.RawRowBytes;
    const TPalette palette = layout_.Format == pf1bit   ? BitmapPalette()
                             : layout_.Format == pf8bit ? GreyPalette(256)
                                                        : TPalette{};
    SetShape(header.Width, header.Height, layout_.Format, palette, pixelBufferLimit);
    // Within the file's size now that there is at least one row.
    if (Width() > 0 && Height() > 0 && layout_.Raw && scale_->TwoBytes())
      wide_.resize(static_cast<size_t>(rawRowBytes_));
  }

  void ReadRow(uint8_t* line) override {
    if (layout_.Format == pf1bit && layout_.Raw)
      input_.ReadBytes(line, static_cast<size_t>(rawRowBytes_));
    else if (layout_.Format == pf1bit)
      ReadTextBitmapRow(input_, line, Width());
    else if (layout_.Raw)
      ReadRawRow(input_, line, wide_, Width(), layout_.Samples, *scale_, redFirst_);
    else
      ReadTextRow(input_, line, Width(), layout_.Samples, *scale_, redFirst_);
  }

  bool DeliverRedFirst() override {
    redFirst_ = layout_.Samples == 3;
    return redFirst_;
  }

 private:
  TPnmInput input_;
  TMapLayout layout_;
  std::optional<TSampleScale> scale_;
  uint64_t rawRowBytes_ = 0;
  std::vector<uint8_t> wide_;
  bool redFirst_ = false;
};

}  // namespace

const TGraphicClass& TPPMGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TPPMGraphic>("TPPMGraphic", TBitmap::ClassInfo());
  return info;
}

void TPPMGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  TPortableMapRows rows(stream, context.PixelBufferLimit);
  SetPixelFormat(rows.PixelFormat());
  if (IsIndexed(rows.PixelFormat())) SetPalette(rows.Palette());
  SetSize(rows.Width(), rows.Height());
  for (int y = 0; y < Height(); ++y) rows.ReadRow(ScanLine(y));
}

std::unique_ptr<TRowReader> OpenPortableMapRows(TStream& stream, const TReadContext& context) {
  return std::make_unique<TPortableMapRows>(stream, context.PixelBufferLimit);
}

TImageFacts ReadPortableMapFacts(TStream& stream) {
  TPnmInput input(stream);
  const TMapHeader header = ReadMapHeader(input);
  CheckFactsSize(header.Width, header.Height);
  return {.Width = header.Width, .Height = header.Height, .BitsPerPixel = header.BitsPerPixel()};
}

}  // namespace kolbrix::formats
