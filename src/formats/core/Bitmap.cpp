/*
 * Implements the raster image on top of a shared, copy-on-write pixel block. Copies made through
 * Assign point at the same TImage, and Writable gives a bitmap its own block before a write when
 * others still share it. Changes of size or pixel format go through Reformat, which builds a
 * complete new image and then swaps it in, so a failure on the way leaves the old one in place.
 * Conversions between formats pass row by row through blue, green, red quadruples. Stream and
 * clipboard methods hand the work to the BMP codec after setting the pixel-buffer limit.
 */
#include "formats/core/Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "formats/core/BmpCodec.h"
#include "formats/core/Canvas.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/HugePages.h"
#include "formats/core/Palettes.h"

namespace kolbrix::formats {

namespace {

// Guards the sharing of one image between bitmap copies.
std::mutex& ImageLock() {
  // One lock serves all bitmaps, because the count it protects belongs to an image that several of
  // them may hold.
  static std::mutex lock;
  return lock;
}

// Memory from calloc has to go back through free; the default deleter of unique_ptr would call
// delete on it.
struct TFreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using TPixelBuffer = std::unique_ptr<uint8_t, TFreeDeleter>;

// calloc: large buffers come zeroed from the system without a pass over them.
TPixelBuffer AllocatePixels(uint64_t size) {
  // An empty image holds a null pointer. calloc may also return null for size 0, which the test
  // below would take for a lack of memory.
  if (size == 0) return nullptr;
  auto* p = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
  if (!p) throw Exception(FormatText("Mémoire insuffisante pour une image de %llu octets", (unsigned long long)size));
  AdviseHugePages(p, static_cast<size_t>(size));
  return TPixelBuffer(p);
}

// Rounds a row up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
// words, 32 bytes. The arithmetic is checked because the width may come from a file.
uint64_t RowBytesFor(int width, int bitsPerPixel) {
  return CheckedMul(CheckedAdd(CheckedMul(static_cast<uint64_t>(width), bitsPerPixel), 31) / 32, 4);
}

TPalette DefaultPalette(TPixelFormat format) {
  switch (format) {
    case pf1bit: return MonochromePalette();
    case pf4bit: return SystemPalette16();
    case pf8bit: return HalftonePalette256();
    default: return {};
  }
}

// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 = 255
// and 16 gives 128 | 4 = 132, where a plain shift would stop at 248.
uint8_t Expand5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t Expand6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// One row to blue, green, red, x quadruples.
void DecodeRow(const uint8_t* src, int width, TPixelFormat format, const TPalette& palette, uint8_t* bgrx) {
  // A palette may be shorter than the depth can address; an index past its end takes a default
  // entry instead of reading outside the table.
  auto fromPalette = [&](unsigned index, uint8_t* out) {
    const TPaletteEntry e = index < palette.size() ? palette[index] : TPaletteEntry{};
    out[0] = e.peBlue;
    out[1] = e.peGreen;
    out[2] = e.peRed;
    out[3] = 0;
  };
  for (int x = 0; x < width; ++x, bgrx += 4) {
    switch (format) {
      // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
      // With 4 bits, even pixels take the high half of the byte.
      case pf1bit: fromPalette((src[x >> 3] >> (7 - (x & 7))) & 1, bgrx); break;
      case pf4bit: fromPalette((src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15, bgrx); break;
      case pf8bit: fromPalette(src[x], bgrx); break;
      case pf15bit: {
        const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
        bgrx[0] = Expand5(v & 31);
        bgrx[1] = Expand5((v >> 5) & 31);
        bgrx[2] = Expand5((v >> 10) & 31);
        bgrx[3] = 0;
        break;
      }
      case pf16bit: {
        const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
        bgrx[0] = Expand5(v & 31);
        bgrx[1] = Expand6((v >> 5) & 63);
        bgrx[2] = Expand5((v >> 11) & 31);
        bgrx[3] = 0;
        break;
      }
      case pf24bit:
        std::memcpy(bgrx, src + 3 * x, 3);
        bgrx[3] = 0;
        break;
      default: std::memcpy(bgrx, src + 4 * x, 4); break;
    }
  }
}

// For 1 and 4 bits the indices are ORed into dst, so the row must be zero beforehand; Reformat
// passes rows of a freshly allocated buffer. Existing pixels are changed through SetPixelColor,
// which clears the old bits first.
void EncodeIndexedRow(const uint8_t* bgrx, int width, TPixelFormat format, TNearestColorMap& map, uint8_t* dst) {
  for (int x = 0; x < width; ++x, bgrx += 4) {
    const uint8_t index = map.Index(bgrx[2], bgrx[1], bgrx[0]);
    switch (format) {
      case pf1bit:
        if (index) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        break;
      case pf4bit: dst[x >> 1] |= static_cast<uint8_t>(index << ((x & 1) ? 0 : 4)); break;
      default: dst[x] = index; break;
    }
  }
}

// Low bits are cut off, not rounded: red 255 becomes 31 and red 7 becomes 0 in 5 bits. Each
// pixel's bytes are overwritten whole, so dst may hold old pixels, and SetPixelColor uses this for
// a single one.
void EncodeDirectRow(const uint8_t* bgrx, int width, TPixelFormat format, uint8_t* dst) {
  for (int x = 0; x < width; ++x, bgrx += 4) {
    const uint8_t b = bgrx[0], g = bgrx[1], r = bgrx[2];
    switch (format) {
      case pf15bit: {
        const unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        dst[2 * x] = static_cast<uint8_t>(v);
        dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
      }
      case pf16bit: {
        const unsigned v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        dst[2 * x] = static_cast<uint8_t>(v);
        dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
      }
      case pf24bit: std::memcpy(dst + 3 * x, bgrx, 3); break;
      default:
        std::memcpy(dst + 4 * x, bgrx, 3);
        dst[4 * x + 3] = 0;
        break;
    }
  }
}

}  // namespace

// The block that bitmap copies share. RowBytes is the distance between rows, padding included, and
// Pixels is null when the size is zero.
struct TBitmap::TImage {
  int Width = 0;
  int Height = 0;
  TPixelFormat Format = pf24bit;
  size_t RowBytes = 0;
  TPixelBuffer Pixels;
  TPalette Palette;
  // The pixels' share of a budget shared with other reads; a copy made on writing takes none.
  TMemoryReservation Reservation;

  TImage() = default;
  // The deep copy made by Writable. Pixels cannot be copied as a member since its pointer has one
  // owner, so a new buffer is filled here.
  TImage(const TImage& other)
      : Width(other.Width),
        Height(other.Height),
        Format(other.Format),
        RowBytes(other.RowBytes),
        Palette(other.Palette) {
    const size_t size = RowBytes * static_cast<size_t>(Height);
    Pixels = AllocatePixels(size);
    if (size) std::memcpy(Pixels.get(), other.Pixels.get(), size);
  }
  TImage& operator=(const TImage&) = delete;
};

const TGraphicClass& TBitmap::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TBitmap>("TBitmap", TGraphic::ClassInfo());
  return info;
}

TBitmap::TBitmap() : image_(std::make_shared<TImage>()) {}

// The limit comes first so that SetSize is held to it. The format is set while the bitmap is still
// empty, which leaves no pixels to convert.
TBitmap::TBitmap(int width, int height, TPixelFormat format, TPixelBufferLimit pixelBufferLimit) : TBitmap() {
  pixelBufferLimit_ = std::move(pixelBufferLimit);
  SetPixelFormat(format);
  SetSize(width, height);
}

// Defined here, where TCanvas is complete; the header merely declares it, and unique_ptr needs the
// full type to delete it.
TBitmap::~TBitmap() = default;

// Counts the bits stored, not those used: a pf15bit pixel occupies 16.
int TBitmap::BitsPerPixel(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit:
    case pfDevice: return 32;
    default: throw EInvalidGraphic(kInvalidPixelFormat);
  }
}

// Copies the image if another bitmap holds it too. Take the reference anew after anything that may
// replace image_, such as a resize or an Assign.
TBitmap::TImage& TBitmap::Writable() {
  std::lock_guard<std::mutex> guard(ImageLock());
  if (image_.use_count() > 1) image_ = std::make_shared<TImage>(*image_);
  return *image_;
}

// The lock is released before Changed: std::mutex is not recursive, so code run from there that
// reached Writable or Assign on this thread would block.
void TBitmap::ReplaceImage(std::shared_ptr<TImage> image) {
  {
    std::lock_guard<std::mutex> guard(ImageLock());
    image_ = std::move(image);
  }
  Changed();
}

// A buffer of exactly limit bytes is accepted. Sizes must not be negative, since they are
// converted to unsigned; Reformat checks this before calling.
uint64_t TBitmap::RefuseBufferAboveLimit(int width, int height, TPixelFormat format, uint64_t limit) {
  const uint64_t size = CheckedMul(RowBytesFor(width, BitsPerPixel(format)), static_cast<uint64_t>(height));
  if (size > limit) throw Exception(PixelBufferTooLarge(width, height, size, limit));
  return size;
}

// Builds a new image of the given size and format holding the old pixels (converted when the
// format changes; cut or extended with black when the size changes).
void TBitmap::Reformat(int width, int height, TPixelFormat format, const TPalette* palette) {
  if (width < 0 || height < 0) throw EInvalidGraphic("Dimensions d'image incorrectes");
  // With one side zero there are no pixels, so both become zero and an empty image has a single
  // form.
  if (width == 0 || height == 0) width = height = 0;
  const uint64_t rowBytes = RowBytesFor(width, BitsPerPixel(format));
  const uint64_t size = RefuseBufferAboveLimit(width, height, format, pixelBufferLimit_.Bytes);
  const TImage& old = *image_;
  auto image = std::make_shared<TImage>();
  // The share is reserved before the memory is allocated, and stored in the image so that it lives
  // as long as the pixels. The old image still exists at this point.
  if (pixelBufferLimit_.Budget && size) image->Reservation = pixelBufferLimit_.Budget->Reserve(size);
  image->Width = width;
  image->Height = height;
  image->Format = format;
  image->RowBytes = static_cast<size_t>(rowBytes);
  image->Pixels = AllocatePixels(size);
  // A palette given by the caller wins; an indexed image that keeps its format keeps its colours;
  // otherwise the format's default applies, which is empty for direct colours.
  image->Palette = palette                                     ? *palette
                   : old.Format == format && IsIndexed(format) ? old.Palette
                                                               : DefaultPalette(format);

  const int rows = std::min(height, old.Height);
  const int columns = std::min(width, old.Width);
  if (rows > 0 && columns > 0) {
    if (old.Format == format) {
      // Same format: rows are copied as bytes, rounded up. Five pixels of 4 bits take (20 + 7) / 8
      // = 3 bytes. Rows go one at a time because their padded lengths may differ.
      const size_t bytes = std::min(image->RowBytes, (static_cast<size_t>(columns) * BitsPerPixel(format) + 7) / 8);
      for (int y = 0; y < rows; ++y)
        std::memcpy(image->Pixels.get() + y * image->RowBytes, old.Pixels.get() + y * old.RowBytes, bytes);
    } else {
      // Used for indexed targets, to find the entry of the new palette for each decoded colour.
      TNearestColorMap map(image->Palette);
      std::vector<uint8_t> bgrx(static_cast<size_t>(columns) * 4);
      for (int y = 0; y < rows; ++y) {
        DecodeRow(old.Pixels.get() + y * old.RowBytes, columns, old.Format, old.Palette, bgrx.data());
        uint8_t* out = image->Pixels.get() + y * image->RowBytes;
        if (IsIndexed(format)) {
          EncodeIndexedRow(bgrx.data(), columns, format, map, out);
        } else {
          EncodeDirectRow(bgrx.data(), columns, format, out);
        }
      }
    }
  }
  // Comes last: old refers to the image that this call lets go of.
  ReplaceImage(std::move(image));
}

// Another bitmap's image is shared, not copied, together with its transparency and orientation.
// This bitmap keeps its own pixel-buffer limit and canvas. Other kinds of graphic are left to the
// base class.
void TBitmap::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    {
      std::lock_guard<std::mutex> guard(ImageLock());
      image_ = bitmap->image_;
    }
    transparentColor_ = bitmap->transparentColor_;
    transparentMode_ = bitmap->transparentMode_;
    orientation_ = bitmap->orientation_;
    TGraphic::SetTransparent(bitmap->GetTransparent());
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const {
  if (GetEmpty()) return;
  canvas.StretchBitmap(rect, *this, Rect(0, 0, Width(), Height()), GetTransparent(), TransparentColor());
}

bool TBitmap::GetEmpty() const { return image_->Width == 0 || image_->Height == 0; }
int TBitmap::GetHeight() const { return image_->Height; }
int TBitmap::GetWidth() const { return image_->Width; }
TPalette TBitmap::GetPalette() const { return IsIndexed(image_->Format) ? image_->Palette : TPalette{}; }

// Gives the indices new colours without remapping the pixels. Writable comes first so that copies
// sharing the image keep their palette.
void TBitmap::SetPalette(const TPalette& palette) {
  Writable().Palette = palette;
  Changed();
}

void TBitmap::SetHeight(int height) { SetSize(Width(), height); }
void TBitmap::SetWidth(int width) { SetSize(width, Height()); }

void TBitmap::SetSize(int width, int height) {
  if (width == Width() && height == Height()) return;
  Reformat(width, height, image_->Format, nullptr);
}

TPixelFormat TBitmap::PixelFormat() const { return image_->Format; }

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == pfCustom) throw EInvalidGraphic(kInvalidPixelFormat);
  if (format == image_->Format) return;
  Reformat(Width(), Height(), format, nullptr);
}

TBitmapHandleType TBitmap::HandleType() const { return image_->Format == pfDevice ? bmDDB : bmDIB; }

void TBitmap::SetHandleType(TBitmapHandleType type) {
  if (type == HandleType()) return;
  SetPixelFormat(type == bmDDB ? pfDevice : pf32bit);
}

// One bit per pixel is not enough: the two colours must also equal the standard monochrome
// palette.
bool TBitmap::Monochrome() const {
  return image_->Format == pf1bit && image_->Palette.size() == 2 && image_->Palette == MonochromePalette();
}

void TBitmap::SetMonochrome(bool value) {
  if (value == Monochrome()) return;
  if (value) {
    // The palette is passed explicitly because Reformat would otherwise keep that of an image
    // already at 1 bit.
    Reformat(Width(), Height(), pf1bit, &MonochromePalette());
  } else {
    SetPixelFormat(pf24bit);
  }
}

// May move the pixels to a new buffer when they are shared, so a pointer obtained before the
// bitmap was copied should be fetched again before writing. The range is checked first, so a wrong
// row costs no copy.
uint8_t* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= image_->Height) throw EInvalidGraphic(kScanLineOutOfRange);
  TImage& image = Writable();
  return image.Pixels.get() + static_cast<size_t>(row) * image.RowBytes;
}

// Reading leaves a shared image shared, so prefer a const bitmap for it.
const uint8_t* TBitmap::ScanLine(int row) const {
  if (row < 0 || row >= image_->Height) throw EInvalidGraphic(kScanLineOutOfRange);
  return image_->Pixels.get() + static_cast<size_t>(row) * image_->RowBytes;
}

int TBitmap::BytesPerScanLine() const { return static_cast<int>(image_->RowBytes); }

// In automatic mode the bottom-left pixel decides, except in a monochrome bitmap, where white is
// transparent. An empty bitmap has no such pixel and returns the stored colour.
TColor TBitmap::TransparentColor() const {
  if (transparentMode_ == tmFixed || GetEmpty()) return transparentColor_;
  if (Monochrome()) return clWhite;
  return GetPixelColor(0, Height() - 1);
}

void TBitmap::SetTransparentColor(TColor color) {
  transparentColor_ = color;
  transparentMode_ = color == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == transparentMode_) return;
  transparentMode_ = mode;
  if (mode == tmFixed) transparentColor_ = TransparentColor();
  Changed();
}

TColor TBitmap::GetPixelColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return -1;
  const uint8_t* row = ScanLine(y);
  uint8_t bgrx[4];
  const TImage& image = *image_;
  const int bits = BitsPerPixel(image.Format);
  const uint8_t* pixel = bits >= 8 ? row + x * (bits / 8) : row;
  if (bits >= 8) {
    DecodeRow(pixel, 1, image.Format, image.Palette, bgrx);
  } else {
    // Sub-byte pixels: decode up to x within its byte.
    uint8_t pixels[8 * 4];
    // For x = 13 at 1 bit, first is 8: decoding starts at byte 1, yields 6 pixels, and the last of
    // them is the one wanted. A byte holds at most 8 pixels, the size of the array.
    const int first = x - x % (8 / bits);
    DecodeRow(row + first * bits / 8, x - first + 1, image.Format, image.Palette, pixels);
    std::memcpy(bgrx, pixels + (x - first) * 4, 4);
  }
  return RGB(bgrx[2], bgrx[1], bgrx[0]);
}

void TBitmap::ReadRowBGRX(int row, uint8_t* bgrx) const {
  DecodeRow(ScanLine(row), Width(), image_->Format, image_->Palette, bgrx);
}

void TBitmap::SetPixelColor(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  // Must precede the reference to the image below, since this ScanLine may replace image_ with a
  // copy of its own.
  uint8_t* row = ScanLine(y);
  const TImage& image = *image_;
  const uint8_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  switch (image.Format) {
    case pf1bit:
    case pf4bit:
    case pf8bit: {
      const int bits = BitsPerPixel(image.Format);
      const unsigned index = static_cast<unsigned>(NearestPaletteIndex(image.Palette, color));
      // Distance of the pixel from the low end of its byte: at 4 bits, x = 3 is in byte 12 / 8 = 1
      // with shift 8 - 4 - 4 = 0, so mask is 0x0F and the neighbour in the high half survives.
      const int shift = 8 - bits - (x * bits) % 8;
      uint8_t& byte = row[x * bits / 8];
      const unsigned mask = ((1u << bits) - 1) << shift;
      byte = static_cast<uint8_t>((byte & ~mask) | ((index << shift) & mask));
      break;
    }
    default: {
      const uint8_t bgrx[4] = {b, g, r, 0};
      EncodeDirectRow(bgrx, 1, image.Format, row + x * (BitsPerPixel(image.Format) / 8));
      break;
    }
  }
}

// Created on first use and owned by the bitmap, so the reference must not outlive it.
TCanvas& TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(*this);
  return *canvas_;
}

void TBitmap::Fill(TColor color) {
  if (GetEmpty()) return;
  TCanvas& canvas = Canvas();
  // The canvas is the one callers draw with, so their brush is put back afterwards.
  const TBrush saved = canvas.Brush;
  canvas.Brush = {color, bsSolid};
  canvas.FillRect(Rect(0, 0, Width(), Height()));
  canvas.Brush = saved;
}

void TBitmap::BeginRead(const TReadContext& context) {
  SetPixelBufferLimit(context.PixelBufferLimit);
  SetSize(0, 0);
}

// ReadBmp takes its limit from the bitmap, hence the order. It decodes into a separate bitmap and
// assigns that at the end, so a failed read leaves the present pixels.
void TBitmap::ReadStream(TStream& stream, const TReadContext& context) {
  SetPixelBufferLimit(context.PixelBufferLimit);
  ReadBmp(stream, *this);
}

void TBitmap::WriteStream(TStream& stream, const TWriteContext&) const { WriteBmp(*this, stream); }

void TBitmap::ReadClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette&,
                                  const TReadContext& context) {
  // Both formats are read as a DIB, header first without a BMP file header. The palette argument
  // goes unused because the DIB brings its own colour table.
  if (format != CF_BITMAP && format != CF_DIB) throw EInvalidGraphic(kUnsupportedClipboardFormat);
  SetPixelBufferLimit(context.PixelBufferLimit);
  ReadDib(data.data(), data.size(), *this);
}

void TBitmap::SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const {
  // Labelled CF_BITMAP though the bytes are a DIB, which is what ReadClipboardFormat expects under
  // that number.
  format = CF_BITMAP;
  data = WriteDib(*this);
  palette = GetPalette();
}

}  // namespace kolbrix::formats
