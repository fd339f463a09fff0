/*
 * Turns the samples libtiff decodes from a TIFF page into blue, green, red bitmap rows. The page's
 * tags are first gathered into a layout, with a reason when the samples cannot be read; the two
 * query functions and the reader itself all go by that layout. Tiles or strips are then handed one
 * by one to a receiver: simple 8-bit pages go straight into the bitmap, others are collected as
 * 8-bit samples and coloured in a second pass. The wanted page must already be libtiff's current
 * directory and the bitmap must have its size, with 3 bytes per pixel.
 */
#include "formats/tiff/LibTiffSamples.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/codecs/ColorConversions.h"
#include "formats/codecs/DecodedRows.h"
#include "formats/codecs/IccProfiles.h"
#include "formats/core/Bitmap.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"

namespace kolbrix::formats {

namespace {

// How the page's samples are stored and what they mean.
struct TSampleLayout {
  int Bits = 0;
  int Format = SAMPLEFORMAT_UINT;
  int SamplesPerPixel = 0;
  int Photometric = PHOTOMETRIC_MINISBLACK;
  bool SeparatePlanes = false;
  // 0 marks a photometric interpretation that is not read here.
  int ColourSamples = 0;  // 1 grey, 3 RGB, 4 CMYK
  bool Alpha = false;     // the first extra sample is the opacity
  // Set only together with Alpha.
  bool Premultiplied = false;
};

// Returns empty text for a format that can be read. The limit of 32 bits for integers keeps the
// multiplication by 255 in TSampleReader::At within 64 bits.
std::string SampleFormatRefusal(int format, int bits) {
  switch (format) {
    case SAMPLEFORMAT_UINT:
    case SAMPLEFORMAT_INT:
      return bits >= 1 && bits <= 32 ? "" : FormatText("integer samples of %d bits are not supported", bits);
    case SAMPLEFORMAT_IEEEFP:
      return bits == 16 || bits == 32 || bits == 64
                 ? ""
                 : FormatText("sample format: floating point of %d bits is not supported", bits);
    case SAMPLEFORMAT_COMPLEXINT:
    case SAMPLEFORMAT_COMPLEXIEEEFP: return "sample format: complex numbers are not supported";
    default: return FormatText("sample format %d is not supported", format);
  }
}

// Palette and YCbCr pages, and inks other than CMYK, give 0.
int ColourSamplesOf(TIFF* tiff, int photometric) {
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: return 1;
    case PHOTOMETRIC_RGB: return 3;
    case PHOTOMETRIC_SEPARATED: return TiffField<uint16_t>(tiff, TIFFTAG_INKSET, INKSET_CMYK) == INKSET_CMYK ? 4 : 0;
    default: return 0;
  }
}

// Sets reason to the cause of a refusal, or to empty text. An unknown photometric interpretation
// leaves the reason empty and shows only as ColourSamples 0, so callers have to test both.
TSampleLayout LayoutOf(TIFF* tiff, std::string& reason) {
  TSampleLayout layout;
  layout.Bits = TiffField<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  layout.Format = TiffField<uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  layout.SamplesPerPixel = TiffField<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  layout.Photometric = TiffField<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  layout.SeparatePlanes = TiffField<uint16_t>(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_SEPARATE;
  layout.ColourSamples = ColourSamplesOf(tiff, layout.Photometric);
  reason = SampleFormatRefusal(layout.Format, layout.Bits);
  if (reason.empty() && layout.SamplesPerPixel < layout.ColourSamples)
    reason = FormatText("%d samples per pixel are too few for the photometric interpretation", layout.SamplesPerPixel);
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  // Only the first extra sample is considered, because the opacity is later looked up directly
  // behind the colours. Further extra samples are stored but do not affect the colour.
  if (layout.SamplesPerPixel > layout.ColourSamples &&
      Tiff().TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) == 1 && extraCount > 0 && extra) {
    layout.Alpha = extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
    layout.Premultiplied = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  return layout;
}

// Copied because a sample in a byte buffer need not be aligned for direct access.
uint16_t HalfBits(const uint8_t* p) {
  uint16_t bits;
  std::memcpy(&bits, p, sizeof bits);
  return bits;
}

// Exponent 0 holds zero and the subnormal numbers, 31 infinity and NaN. Others get their implied
// leading bit back: 0x3C00 has exponent 15 and mantissa 0, so 1024 * 2^-10 = 1.
float HalfToFloat(uint16_t half) {
  const int exponent = (half >> 10) & 0x1f, mantissa = half & 0x3ff;
  const float magnitude = exponent == 0    ? std::ldexp(static_cast<float>(mantissa), -24)
                          : exponent == 31 ? (mantissa ? NAN : INFINITY)
                                           : std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
  return half & 0x8000 ? -magnitude : magnitude;
}

// Takes 0 to 1 as the full range and clips the rest, infinity included: 0.5 gives 127.5, rounded
// to 128.
uint8_t FloatTo8Bits(double value) {
  if (!(value > 0)) return 0;  // NaN too
  return value >= 1 ? 255 : static_cast<uint8_t>(std::lround(value * 255));
}

// One sample of a row, as decoded by libtiff: samples of whole bytes in the machine's byte order,
// others packed from the most significant bit, rows starting on a byte.
class TSampleReader {
 public:
  // Shifting by 64 is undefined, hence the separate case for 64-bit samples, which are floating
  // point and do not use the maximum.
  explicit TSampleReader(const TSampleLayout& layout)
      : bits_(layout.Bits), format_(layout.Format), maximum_(bits_ < 64 ? (uint64_t{1} << bits_) - 1 : UINT64_MAX) {}

  // The index counts samples, not pixels, from the start of the row.
  uint8_t At(const uint8_t* row, size_t index) const {
    if (format_ == SAMPLEFORMAT_IEEEFP) return FloatAt(row, index);
    uint64_t value = Raw(row, index);
    // Signed samples: their range moved up by half, the most negative value to 0.
    if (format_ == SAMPLEFORMAT_INT) value = (value + (uint64_t{1} << (bits_ - 1))) & maximum_;
    // Scales with rounding, so that the largest value gives exactly 255: a 4-bit 8 becomes (2040 +
    // 7) / 15 = 136.
    return static_cast<uint8_t>((value * 255 + maximum_ / 2) / maximum_);
  }

 private:
  uint64_t Raw(const uint8_t* row, size_t index) const {
    switch (bits_) {
      case 8: return row[index];
      case 16: {
        uint16_t value;
        std::memcpy(&value, row + 2 * index, sizeof value);
        return value;
      }
      case 24: {
        const uint8_t* p = row + 3 * index;
        // No 3-byte integer type exists to copy into, so the value is put together according to
        // the machine's byte order.
        return std::endian::native == std::endian::little ? p[0] | p[1] << 8 | uint32_t{p[2]} << 16
                                                          : p[2] | p[1] << 8 | uint32_t{p[0]} << 16;
      }
      case 32: {
        uint32_t value;
        std::memcpy(&value, row + 4 * index, sizeof value);
        return value;
      }
      default: return Packed(row, index);
    }
  }

  // Collects the sample bit by bit, so it may cross byte borders. The 12-bit sample at index 1
  // starts at bit 12: the low half of byte 1, then all of byte 2.
  uint64_t Packed(const uint8_t* row, size_t index) const {
    uint64_t value = 0;
    const size_t first = index * bits_;
    for (int bit = 0; bit < bits_; ++bit) {
      const size_t at = first + bit;
      value = value << 1 | ((row[at / 8] >> (7 - at % 8)) & 1);
    }
    return value;
  }

  uint8_t FloatAt(const uint8_t* row, size_t index) const {
    if (bits_ == 16) return FloatTo8Bits(HalfToFloat(HalfBits(row + 2 * index)));
    if (bits_ == 32) {
      float value;
      std::memcpy(&value, row + 4 * index, sizeof value);
      return FloatTo8Bits(value);
    }
    // SampleFormatRefusal lets only 16, 32 and 64 bits through for floating point, so 64 remains
    // here.
    double value;
    std::memcpy(&value, row + 8 * index, sizeof value);
    return FloatTo8Bits(value);
  }

  // Has to stay declared before maximum_, which the constructor computes from it.
  int bits_;
  int format_;
  uint64_t maximum_;
};

// The page's samples at 8 bits, interleaved, filled block by block (strips or tiles, of one plane
// or of all).
class TSamplePlane {
 public:
  // The samples start as 0, which is what remains wherever a block delivers too few rows. The
  // layout is kept by reference and must outlive the plane.
  TSamplePlane(const TSampleLayout& layout, int width, int height)
      : layout_(layout),
        reader_(layout),
        width_(width),
        height_(height),
        blockSamples_(layout.SeparatePlanes ? 1 : layout.SamplesPerPixel),
        samples_(CheckedMul(CheckedMul(width, height), layout.SamplesPerPixel)) {}

  // A decoded block of blockWidth columns from (left, top), of the plane given (0 when the
  // samples are interleaved), size bytes long.
  void Put(const uint8_t* block, size_t size, int left, int top, int blockWidth, int plane) {
    // Rows are padded to whole bytes: 3 columns of three 12-bit samples are 108 bits and take 14
    // bytes.
    const size_t rowBytes = (CheckedMul(CheckedMul(blockWidth, blockSamples_), layout_.Bits) + 7) / 8;
    // Tiles at the right and bottom edges may reach beyond the page, and a block may hold fewer
    // rows than expected. Columns and rows are cut to what both the page and the data have.
    const int columns = std::min(blockWidth, width_ - left);
    const auto rows = static_cast<int>(std::min<size_t>(size / rowBytes, static_cast<size_t>(height_ - top)));
    for (int r = 0; r < rows; ++r) {
      const uint8_t* row = block + r * rowBytes;
      // Separate planes are interleaved here: plane 2 of 3 fills bytes 2, 5, 8 and so on, one
      // sample per pixel.
      uint8_t* target = &samples_[(static_cast<size_t>(top + r) * width_ + left) * layout_.SamplesPerPixel + plane];
      for (int x = 0; x < columns; ++x, target += layout_.SamplesPerPixel)
        for (int s = 0; s < blockSamples_; ++s) target[s] = reader_.At(row, static_cast<size_t>(x) * blockSamples_ + s);
    }
  }

  // The samples of a row lie without gaps, so the pointer for x = 0 also serves for a whole row.
  const uint8_t* Pixel(int x, int y) const {
    return &samples_[(static_cast<size_t>(y) * width_ + x) * layout_.SamplesPerPixel];
  }

 private:
  const TSampleLayout& layout_;
  TSampleReader reader_;
  int width_, height_, blockSamples_;
  std::vector<uint8_t> samples_;
};

// The text is held by reference to the string that the error handler fills, so it names an error
// that occurred during the decode.
[[noreturn]] void RefuseDecode(const std::string& libtiffError) {
  throw Exception("TIFF: " + (libtiffError.empty() ? std::string("the picture cannot be decoded") : libtiffError));
}

// Samples of 8-bit grey or RGB, or inks a profile converts, interleaved and opaque, go straight
// into the bitmap's rows, with no plane of all the samples in between.
bool IsPlain(const TSampleLayout& layout, bool convertsInks) {
  // CMYK counts only when a profile converts it, because the direct path has no other way to turn
  // inks into colours.
  const bool colours =
      layout.ColourSamples == 1 || layout.ColourSamples == 3 || (convertsInks && layout.ColourSamples == 4);
  return layout.Bits == 8 && layout.Format == SAMPLEFORMAT_UINT && !layout.SeparatePlanes &&
         layout.SamplesPerPixel == layout.ColourSamples && colours;
}

class TPlainRows {
 public:
  TPlainRows(const TSampleLayout& layout, const TInkConverter& inks, TBitmap& bitmap)
      : layout_(layout), inks_(inks), bitmap_(bitmap) {}

  // As TSamplePlane::Put.
  void Put(const uint8_t* block, size_t size, int left, int top, int blockWidth, int) {
    // One byte per sample, as IsPlain demands, so no rounding is needed. Cutting to the page works
    // as in TSamplePlane.
    const size_t rowBytes = static_cast<size_t>(blockWidth) * layout_.SamplesPerPixel;
    const int columns = std::min(blockWidth, bitmap_.Width() - left);
    const auto rows = static_cast<int>(std::min<size_t>(size / rowBytes, static_cast<size_t>(bitmap_.Height() - top)));
    // Exclusive or with 255 inverts a byte, so 0 becomes 255 where the page stores white as 0.
    const uint8_t flip = layout_.Photometric == PHOTOMETRIC_MINISWHITE ? 255 : 0;
    for (int r = 0; r < rows; ++r) {
      const uint8_t* row = block + r * rowBytes;
      uint8_t* target = bitmap_.ScanLine(top + r) + 3 * static_cast<size_t>(left);
      if (layout_.ColourSamples == 3) {
        // The file has red first, the bitmap blue first.
        SwapRedAndBlue(row, target, columns, 3);
        continue;
      }
      if (layout_.ColourSamples == 4) {
        inks_.ToBgr(row, target, static_cast<size_t>(columns));
        continue;
      }
      for (int x = 0; x < columns; ++x, target += 3) target[0] = target[1] = target[2] = row[x] ^ flip;
    }
  }

 private:
  // The layout, inks and bitmap are borrowed and must outlive this object.
  const TSampleLayout& layout_;
  const TInkConverter& inks_;
  TBitmap& bitmap_;
};

// Hands over strips from top to bottom, one whole plane after another when planes are separate. An
// interleaved page needs a single pass, as plane 0.
template <typename TBlocks>
void ReadStrips(TIFF* tiff, const TSampleLayout& layout, const std::string& error, TBlocks& blocks, int height) {
  // A missing tag means one strip for the whole page. The limit at height keeps the value within
  // int, and the minimum of 1 keeps the loop below moving on.
  const auto rowsPerStrip =
      static_cast<int>(std::clamp<uint32_t>(TiffField<uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP, UINT32_MAX), 1, height));
  const int width = TiffField<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH, 0);
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max<tmsize_t>(Tiff().TIFFStripSize(tiff), 0)));
  // libtiff gives a size of 0 or less when it cannot work one out.
  if (buffer.empty()) RefuseDecode(error);
  for (int p = 0; p < (layout.SeparatePlanes ? layout.SamplesPerPixel : 1); ++p) {
    for (int top = 0; top < height; top += rowsPerStrip) {
      const tmsize_t size =
          Tiff().TIFFReadEncodedStrip(tiff, Tiff().TIFFComputeStrip(tiff, static_cast<uint32_t>(top), p), buffer.data(),
                                      static_cast<tmsize_t>(buffer.size()));
      if (size < 0) RefuseDecode(error);
      blocks.Put(buffer.data(), static_cast<size_t>(size), 0, top, width, p);
    }
  }
}

// Works as ReadStrips does, with a second loop across the page. Edge tiles are decoded at full
// size and cut to the page by Put.
template <typename TBlocks>
void ReadTiles(TIFF* tiff, const TSampleLayout& layout, const std::string& error, TBlocks& blocks, int width,
               int height) {
  const auto tileWidth = static_cast<int>(TiffField<uint32_t>(tiff, TIFFTAG_TILEWIDTH, 0));
  const auto tileHeight = static_cast<int>(TiffField<uint32_t>(tiff, TIFFTAG_TILELENGTH, 0));
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max<tmsize_t>(Tiff().TIFFTileSize(tiff), 0)));
  // A tile side of 0 would keep the loops from ever ending.
  if (tileWidth <= 0 || tileHeight <= 0 || buffer.empty()) RefuseDecode(error);
  for (int p = 0; p < (layout.SeparatePlanes ? layout.SamplesPerPixel : 1); ++p) {
    for (int top = 0; top < height; top += tileHeight) {
      for (int left = 0; left < width; left += tileWidth) {
        // The 0 after the row is the depth coordinate, used by volume images only.
        const tmsize_t size = Tiff().TIFFReadTile(tiff, buffer.data(), static_cast<uint32_t>(left),
                                                  static_cast<uint32_t>(top), 0, static_cast<uint16_t>(p));
        if (size < 0) RefuseDecode(error);
        blocks.Put(buffer.data(), static_cast<size_t>(size), left, top, tileWidth, p);
      }
    }
  }
}

// The page's blocks, tiles or strips, in blocks.
template <typename TBlocks>
void ReadBlocks(TIFF* tiff, const TSampleLayout& layout, const std::string& error, TBlocks& blocks, int width,
                int height) {
  // The receiver needs nothing but a Put with the parameters used by both classes above.
  if (Tiff().TIFFIsTiled(tiff))
    ReadTiles(tiff, layout, error, blocks, width, height);
  else
    ReadStrips(tiff, layout, error, blocks, height);
}

// A pixel's colour drawn onto white through its opacity sample, if it has one.
void PutOntoWhite(const TSampleLayout& layout, const uint8_t* samples, uint8_t* bgr) {
  // Expects the colour to be in bgr already and changes it in place.
  if (!layout.Alpha) return;
  const uint8_t alpha = samples[layout.ColourSamples];
  // Premultiplied colours only need the missing share of white: 64 at opacity 128 becomes 64 + 255
  // - 128 = 191. The limit of 255 catches colours larger than their opacity.
  for (int c = 0; c < 3; ++c)
    bgr[c] =
        layout.Premultiplied ? static_cast<uint8_t>(std::min(bgr[c] + 255 - alpha, 255)) : OntoWhite(bgr[c], alpha);
}

// One pixel of 8-bit samples into blue, green, red, drawn onto white through its opacity.
void PutPixel(const TSampleLayout& layout, const uint8_t* samples, uint8_t* bgr) {
  TRgb rgb;
  if (layout.ColourSamples == 1) {
    const uint8_t grey = layout.Photometric == PHOTOMETRIC_MINISWHITE ? 255 - samples[0] : samples[0];
    rgb = {grey, grey, grey};
  } else if (layout.ColourSamples == 3) {
    rgb = {samples[0], samples[1], samples[2]};
  } else {
    // Four colour samples remain here, since ReadSamples refuses a count of 0 beforehand.
    rgb = CmykToRgb8(samples[0], samples[1], samples[2], samples[3]);
  }
  bgr[0] = rgb.Blue, bgr[1] = rgb.Green, bgr[2] = rgb.Red;
  PutOntoWhite(layout, samples, bgr);
}

}  // namespace

bool ReadsSamples(TIFF* tiff, std::string& reason) {
  // The order matters: LayoutOf fills in the reason that is tested after it.
  return LayoutOf(tiff, reason).ColourSamples != 0 && reason.empty();
}

bool HasPlainSamples(TIFF* tiff) {
  std::string reason;
  // Passes false for ink conversion, so CMYK pages are never plain here, whatever their profile.
  return IsPlain(LayoutOf(tiff, reason), false) && reason.empty();
}

// Throws for a layout it cannot read, so ReadsSamples should be asked first. Empty inks mean that
// CMYK samples are converted by formula instead of through a profile.
void ReadSamples(TIFF* tiff, const std::string& libtiffError, const TInkConverter& inks, TBitmap& bitmap) {
  std::string reason;
  const TSampleLayout layout = LayoutOf(tiff, reason);
  if (layout.ColourSamples == 0 || !reason.empty()) throw Exception("TIFF: " + reason);
  const int width = bitmap.Width(), height = bitmap.Height();
  if (IsPlain(layout, static_cast<bool>(inks))) {
    TPlainRows rows(layout, inks, bitmap);
    ReadBlocks(tiff, layout, libtiffError, rows, width, height);
    return;
  }
  // The collected samples can outgrow the bitmap: 10 samples per pixel take 10 bytes against its
  // 3. They are therefore held to the same limit, before the memory is taken.
  const uint64_t bytes = CheckedMul(CheckedMul(width, height), layout.SamplesPerPixel);
  if (bytes > bitmap.PixelBufferLimit())
    throw Exception(FormatText("Image trop grande : %d x %d pixels demandent %llu octets, la limite est de %llu octets",
                               width, height, static_cast<unsigned long long>(bytes),
                               static_cast<unsigned long long>(bitmap.PixelBufferLimit())));
  TSamplePlane plane(layout, width, height);
  ReadBlocks(tiff, layout, libtiffError, plane, width, height);
  const bool profiledInks = inks && layout.ColourSamples == 4;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    if (!profiledInks) {
      for (int x = 0; x < width; ++x) PutPixel(layout, plane.Pixel(x, y), row + 3 * x);
      continue;
    }
    // Converts the row in one call, which requires inks that were set up with this page's number
    // of extra samples, to step over them.
    inks.ToBgr(plane.Pixel(0, y), row, static_cast<size_t>(width));
    // Opacity comes after the profile, as it mixes finished colours with white.
    for (int x = 0; layout.Alpha && x < width; ++x) PutOntoWhite(layout, plane.Pixel(x, y), row + 3 * x);
  }
}

}  // namespace kolbrix::formats
