#pragma once

#include <cstdint>
#include <memory>

#include "formats/core/Graphic.h"

namespace kolbrix::formats {

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TBitmapHandleType { bmDIB, bmDDB };
enum TTransparentMode { tmAuto, tmFixed };

// Whether pixels of the format are indices into a colour table (1, 4 and 8 bits).
constexpr bool IsIndexed(TPixelFormat format) { return format == pf1bit || format == pf4bit || format == pf8bit; }

// Standard clipboard format numbers.
constexpr uint16_t CF_BITMAP = 2;
constexpr uint16_t CF_DIB = 8;

class TCanvas;

// The raster image. Pixels live in one contiguous buffer of rows padded to 4 bytes; copies share
// the buffer until one of them writes. Row 0 is the top row; reach rows only through ScanLine.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height, TPixelFormat format = pf24bit,
          TPixelBufferLimit pixelBufferLimit = kDefaultPixelBufferLimit);
  ~TBitmap() override;

  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  void Assign(const TGraphic& source) override;
  void Draw(TCanvas& canvas, const TRect& rect) const override;
  bool GetEmpty() const override;
  // The bitmap itself unless it draws transparently.
  const TBitmap* OpaquePixels() const override { return GetTransparent() ? nullptr : this; }
  int GetHeight() const override;
  int GetWidth() const override;
  TPalette GetPalette() const override;
  void SetPalette(const TPalette& palette) override;
  void SetHeight(int height) override;
  void SetWidth(int width) override;
  void SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const override;

  // Resizes, keeping the pixels of the overlapping area; new pixels are black.
  void SetSize(int width, int height);
  TPixelFormat PixelFormat() const;
  // Converts the pixels in place; pfCustom is refused.
  void SetPixelFormat(TPixelFormat format);
  TBitmapHandleType HandleType() const;
  void SetHandleType(TBitmapHandleType type);
  bool Monochrome() const;
  void SetMonochrome(bool value);

  uint8_t* ScanLine(int row);
  const uint8_t* ScanLine(int row) const;
  int BytesPerScanLine() const;
  static int BitsPerPixel(TPixelFormat format);
  static int BytesPerScanLine(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode mode);

  // The colour of one pixel whatever the format (palette looked up), and its setting through the
  // nearest palette entry for indexed formats.
  TColor GetPixelColor(int x, int y) const;
  // Row row as Width() quadruples of blue, green, red and a zero byte, whatever the format.
  void ReadRowBGRX(int row, uint8_t* bgrx) const;
  void SetPixelColor(int x, int y, TColor color);

  // The bytes of the pixel buffer of a bitmap of this size and format (not negative), or the
  // error of a buffer above limit, raised before anything is allocated.
  static uint64_t RefuseBufferAboveLimit(int width, int height, TPixelFormat format, uint64_t limit);
  // The largest pixel buffer this bitmap allocates, in bytes: a reader sets its read context's.
  const TPixelBufferLimit& PixelBufferLimit() const { return pixelBufferLimit_; }
  void SetPixelBufferLimit(TPixelBufferLimit limit) { pixelBufferLimit_ = std::move(limit); }

  TCanvas& Canvas();
  // Fills every pixel with one colour.
  void Fill(TColor color);

  // The orientation the file that the pixels come from states, set by its reader; copies keep it.
  // Values other than 1 to 8 are taken for 1.
  int Orientation() const override { return orientation_; }
  void SetOrientation(int orientation) { orientation_ = orientation >= 1 && orientation <= 8 ? orientation : 1; }

 protected:
  void ReadClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette& palette,
                           const TReadContext& context) override;
  // A reader's first step: empties the bitmap and takes the pixel-buffer limit of context.
  void BeginRead(const TReadContext& context);
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream& stream, const TWriteContext& context) const override;

 private:
  struct TImage;
  TImage& Writable();
  void ReplaceImage(std::shared_ptr<TImage> image);
  void Reformat(int width, int height, TPixelFormat format, const TPalette* palette);

  std::shared_ptr<TImage> image_;
  std::unique_ptr<TCanvas> canvas_;
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = tmAuto;
  int orientation_ = 1;
  TPixelBufferLimit pixelBufferLimit_ = kDefaultPixelBufferLimit;
};

}  // namespace kolbrix::formats
