/*
 * Holds a JPEG image in one of two states: compressed bytes from ReadStream, decoded by Bitmap()
 * on first need and cached, or a bitmap taken by Assign, with no bytes. bitmapAssigned_ tells them
 * apart, and decides whether WriteStream encodes and whether a changed setting may drop bitmap_.
 * Drawing, palette, clipboard and warning go through Bitmap(), so the first of them pays for the
 * decoding. Width and height do not: until there are pixels they are worked out from the header.
 */
#include "formats/jpeg/JpegImage.h"

#include <algorithm>

#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

TJPEGPixelFormat defaultPixelFormat = jf24Bit;

}  // namespace

const TGraphicClass& TJPEGImage::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TJPEGImage>("TJPEGImage", TGraphic::ClassInfo());
  return info;
}

TJPEGPixelFormat TJPEGImage::DefaultPixelFormat() { return defaultPixelFormat; }
void TJPEGImage::SetDefaultPixelFormat(TJPEGPixelFormat format) { defaultPixelFormat = format; }

// The default is read only here, so changing it later leaves existing images as they are.
TJPEGImage::TJPEGImage() : pixelFormat_(defaultPixelFormat) {}

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&source)) {
    // The compressed bytes are shared, not copied: they are const, and a later read replaces the
    // pointer instead of the contents. The decoded bitmap is copied.
    data_ = jpeg->data_;
    header_ = jpeg->header_;
    bitmap_.reset();
    if (jpeg->bitmap_) {
      bitmap_ = std::make_unique<TBitmap>();
      bitmap_->Assign(*jpeg->bitmap_);
    }
    dataEndedEarly_ = jpeg->dataEndedEarly_;
    bitmapAssigned_ = jpeg->bitmapAssigned_;
    compressionQuality_ = jpeg->compressionQuality_;
    grayscale_ = jpeg->grayscale_;
    performance_ = jpeg->performance_;
    pixelFormat_ = jpeg->pixelFormat_;
    progressiveDisplay_ = jpeg->progressiveDisplay_;
    progressiveEncoding_ = jpeg->progressiveEncoding_;
    scale_ = jpeg->scale_;
    smoothing_ = jpeg->smoothing_;
    pixelBufferLimit_ = jpeg->pixelBufferLimit_;
    Changed();
    return;
  }
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    // Copied before any member changes, so a copy that throws leaves the image as it was, and the
    // source may even be this image's own bitmap_.
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(*bitmap);
    data_.reset();
    header_ = {bitmap->Width(), bitmap->Height(), false, false};
    bitmap_ = std::move(copy);
    dataEndedEarly_ = false;
    bitmapAssigned_ = true;
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

bool TJPEGImage::AssignTo(TGraphic& dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(&dest);
  if (!bitmap) return false;
  bitmap->Assign(Bitmap());
  return true;
}

const TBitmap* TJPEGImage::OpaquePixels() const {
  if (Empty()) return nullptr;
  const TBitmap& pixels = Bitmap();
  const bool plain = !pixels.Transparent() && pixels.TransparentMode() == tmAuto;
  return plain ? &pixels : nullptr;
}

// The pixels reach bitmap_ only after DecodeJpeg returns; if it throws, nothing is cached and the
// next call decodes again. With no bytes an empty bitmap is cached, which is why GetEmpty also
// looks inside bitmap_.
const TBitmap& TJPEGImage::Bitmap() const {
  if (bitmap_) return *bitmap_;
  auto decoded = std::make_unique<TBitmap>();
  if (data_) {
    // Decoding is part of reading the image: its progress is reported as the graphic's own.
    auto& self = const_cast<TJPEGImage&>(*this);
    // Filled by position, so the order must follow TJpegDecodeSettings. The scale's enum value
    // serves as the shift: jsQuarter is 2, giving 1/4 of the size.
    TJpegDecodeSettings settings{static_cast<int>(scale_),    smoothing_, grayscale_,       pixelFormat_ == jf8Bit,
                                 performance_ == jpBestSpeed, nullptr,    pixelBufferLimit_};
    if (progressiveDisplay_) settings.OnScanShown = [&self](int percent) { self.Progress(psRunning, percent); };
    self.Progress(psStarting, 0);
    dataEndedEarly_ = DecodeJpeg(data_->data(), data_->size(), settings, *decoded);
    bitmap_ = std::move(decoded);
    self.Progress(psEnding, 100);
  } else {
    bitmap_ = std::move(decoded);
  }
  return *bitmap_;
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect) const {
  if (!GetEmpty()) Bitmap().Draw(canvas, rect);
}

// Undecoded bytes already count as an image, so the answer needs no decoding.
bool TJPEGImage::GetEmpty() const { return !data_ && (!bitmap_ || bitmap_->Empty()); }

// Rounds up: a width of 1001 at jsQuarter gives (1001 + 3) / 4 = 251.
int TJPEGImage::ScaledSize(int size) const {
  const int denominator = 1 << static_cast<int>(scale_);
  return (size + denominator - 1) / denominator;
}

int TJPEGImage::GetWidth() const { return bitmap_ ? bitmap_->Width() : ScaledSize(header_.Width); }
int TJPEGImage::GetHeight() const { return bitmap_ ? bitmap_->Height() : ScaledSize(header_.Height); }

TPalette TJPEGImage::GetPalette() const { return GetEmpty() ? TPalette{} : Bitmap().GetPalette(); }

void TJPEGImage::SetHeight(int) { throw EInvalidGraphic("Impossible de modifier la taille d'une image JPEG"); }
void TJPEGImage::SetWidth(int) { throw EInvalidGraphic("Impossible de modifier la taille d'une image JPEG"); }

void TJPEGImage::ReadStream(TStream& stream, const TReadContext& context) {
  auto data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(std::max<int64_t>(stream.Remaining(), 0)));
  stream.ReadBuffer(data->data(), static_cast<int64_t>(data->size()));
  // Parsed before any member is touched, so a header that raises leaves the previous image in
  // place.
  const TJpegHeader header = ReadJpegHeader(data->data(), data->size());
  data_ = std::move(data);
  header_ = header;
  pixelBufferLimit_ = context.PixelBufferLimit;
  // Replaces whatever grey setting was made before the read; the scale, smoothing and pixel format
  // settings are kept.
  grayscale_ = header.Grey;
  progressiveEncoding_ = header.Progressive;
  bitmap_.reset();
  bitmapAssigned_ = false;
  Changed();
}

void TJPEGImage::WriteStream(TStream& stream, const TWriteContext&) const {
  if (bitmapAssigned_) {
    // Converted in a copy, because EncodeJpeg takes pf24bit and the held bitmap must keep its own
    // format.
    TBitmap pixels;
    pixels.Assign(*bitmap_);
    pixels.SetPixelFormat(pf24bit);
    EncodeJpeg(pixels, {compressionQuality_, grayscale_, progressiveEncoding_}, stream);
  } else if (data_) {
    stream.WriteBuffer(data_->data(), static_cast<int64_t>(data_->size()));
  }
}

void TJPEGImage::SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const {
  Bitmap().SaveToClipboardFormat(format, data, palette);
}

std::string TJPEGImage::ReadWarning() const {
  if (GetEmpty()) return {};
  // Called for its side effect: dataEndedEarly_ is known only once the bytes have been decoded.
  Bitmap();
  return dataEndedEarly_ ? sJPEGDataEndEarly : "";
}

// Setting the value already held keeps the cached pixels and reports no change. The template can
// be defined here because its callers are all in this file.
template <typename T>
void TJPEGImage::ChangeDecoding(T& setting, T value) {
  if (value == setting) return;
  setting = value;
  // Decoded pixels no longer hold; an assigned bitmap does.
  if (!bitmapAssigned_) bitmap_.reset();
  Changed();
}

// Out-of-range values are clamped, 0 to 1 and 150 to 100. Quality matters only when encoding, so
// decoded pixels are kept.
void TJPEGImage::SetCompressionQuality(int quality) { compressionQuality_ = std::clamp(quality, 1, 100); }

void TJPEGImage::SetGrayscale(bool value) { ChangeDecoding(grayscale_, value); }

void TJPEGImage::SetPerformance(TJPEGPerformance value) { ChangeDecoding(performance_, value); }

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat value) { ChangeDecoding(pixelFormat_, value); }

// Neither flag alters pixels already decoded, so both bypass ChangeDecoding: the first is read at
// the next decoding, the second at the next encoding.
void TJPEGImage::SetProgressiveDisplay(bool value) { progressiveDisplay_ = value; }
void TJPEGImage::SetProgressiveEncoding(bool value) { progressiveEncoding_ = value; }

void TJPEGImage::SetScale(TJPEGScale value) { ChangeDecoding(scale_, value); }

void TJPEGImage::SetSmoothing(bool value) { ChangeDecoding(smoothing_, value); }

}  // namespace kolbrix::formats
