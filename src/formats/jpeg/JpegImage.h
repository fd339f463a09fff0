#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Graphic.h"
#include "formats/jpeg/JpegCodec.h"

namespace kolbrix::formats {

inline constexpr const char* sJPEGDataEndEarly = "the JPEG data end early";

enum TJPEGPerformance { jpBestQuality, jpBestSpeed };
enum TJPEGPixelFormat { jf24Bit, jf8Bit };
enum TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };

// A JPEG image: the compressed bytes as read, decoded into a bitmap when first needed; or a
// bitmap assigned to it, compressed when it is saved.
class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;

  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  void Assign(const TGraphic& source) override;
  bool AssignTo(TGraphic& dest) const override;
  void Draw(TCanvas& canvas, const TRect& rect) const override;
  // The decoded pixels, unless they were made transparent.
  const TBitmap* OpaquePixels() const override;
  bool GetEmpty() const override;
  int GetHeight() const override;
  int GetWidth() const override;
  TPalette GetPalette() const override;
  // The size of a JPEG image cannot be changed: both raise.
  void SetHeight(int height) override;
  void SetWidth(int width) override;
  void SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const override;
  // sJPEGDataEndEarly when the file ends before its image: the pixels it holds are shown.
  std::string ReadWarning() const override;
  // From the file's EXIF data; 1 for an assigned bitmap.
  int Orientation() const override { return header_.Orientation; }

  // The pixels, decoded with the settings of now on first need.
  const TBitmap& Bitmap() const;
  void DIBNeeded() const { Bitmap(); }

  int CompressionQuality() const { return compressionQuality_; }
  void SetCompressionQuality(int quality);
  bool Grayscale() const { return grayscale_; }
  void SetGrayscale(bool value);
  TJPEGPerformance Performance() const { return performance_; }
  void SetPerformance(TJPEGPerformance value);
  TJPEGPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TJPEGPixelFormat value);
  bool ProgressiveDisplay() const { return progressiveDisplay_; }
  void SetProgressiveDisplay(bool value);
  bool ProgressiveEncoding() const { return progressiveEncoding_; }
  void SetProgressiveEncoding(bool value);
  TJPEGScale Scale() const { return scale_; }
  void SetScale(TJPEGScale value);
  bool Smoothing() const { return smoothing_; }
  void SetSmoothing(bool value);

  // The output pixel format of new instances: 8-bit where the screen shows at most 256 colours,
  // set once at start-up by whoever knows the screen.
  static TJPEGPixelFormat DefaultPixelFormat();
  static void SetDefaultPixelFormat(TJPEGPixelFormat format);

 protected:
  // Takes the bytes from the stream's position to its end and reads their header.
  void ReadStream(TStream& stream, const TReadContext& context) override;
  // Writes the bytes as read, or compresses the assigned bitmap with the settings of now.
  void WriteStream(TStream& stream, const TWriteContext& context) const override;

 private:
  template <typename T>
  void ChangeDecoding(T& setting, T value);
  int ScaledSize(int size) const;

  std::shared_ptr<const std::vector<uint8_t>> data_;
  TJpegHeader header_;
  mutable std::unique_ptr<TBitmap> bitmap_;
  mutable bool dataEndedEarly_ = false;  // of the bytes that made bitmap_
  bool bitmapAssigned_ = false;

  int compressionQuality_ = 90;
  bool grayscale_ = false;
  TJPEGPerformance performance_ = jpBestQuality;
  TJPEGPixelFormat pixelFormat_;
  bool progressiveDisplay_ = false;
  bool progressiveEncoding_ = false;
  TJPEGScale scale_ = jsFullSize;
  bool smoothing_ = true;
  // Of the read context the bytes came under: the pixels are decoded later, when first needed.
  TPixelBufferLimit pixelBufferLimit_ = kDefaultPixelBufferLimit;
};

}  // namespace kolbrix::formats
