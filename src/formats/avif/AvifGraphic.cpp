/*
 * Decodes and encodes AVIF pictures through the table of libavif functions that Avif() returns.
 * Reading and fact-finding share ParsedDecoder, which stops after the file's boxes; ReadStream
 * goes on to decode the first picture, convert it to BGR rows and then to sRGB, and assign the
 * result to itself. WriteStream runs the other way, from a 24-bit copy through YUV planes to the
 * encoder. The deleters and TRgbPixels release the library's objects when an exception is thrown
 * as well.
 */
#include "formats/avif/AvifGraphic.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "formats/avif/AvifLibrary.h"
#include "formats/codecs/DecodedRows.h"
#include "formats/codecs/ExifOrientation.h"
#include "formats/codecs/IccProfiles.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

// Joins the failed step and the library's own text for the result code into one message.
[[noreturn]] void Raise(const char* what, avifResult result) {
  throw Exception(std::string("AVIF: ") + what + ": " + Avif().avifResultToString(result));
}

struct TDecoderDeleter {
  void operator()(avifDecoder* decoder) const { Avif().avifDecoderDestroy(decoder); }
};
struct TEncoderDeleter {
  void operator()(avifEncoder* encoder) const { Avif().avifEncoderDestroy(encoder); }
};
struct TImageDeleter {
  void operator()(avifImage* image) const { Avif().avifImageDestroy(image); }
};

// Converted pixels owned by libavif's allocator.
struct TRgbPixels {
  // Zeroed, so the destructor finds a null pixel pointer and frees nothing if an exception comes
  // before the allocation.
  avifRGBImage Image{};
  ~TRgbPixels() { Avif().avifRGBImageFreePixels(&Image); }
};

int OrientationOf(const avifImage& image) {
  // The angle and the mirror mode count only when their flag is set; a file with neither gives no
  // turn and hmNone. The angle is in quarter turns, 0 to 3.
  const int quarterTurns = image.transformFlags & AVIF_TRANSFORM_IROT ? image.irot.angle : 0;
  THeifMirror mirror = hmNone;
  if (image.transformFlags & AVIF_TRANSFORM_IMIR) mirror = image.imir.mode == 0 ? hmTopBottom : hmLeftRight;
  return OrientationOfTransforms(quarterTurns, mirror);
}

// An opaque picture of 8 bits converted by libavif straight into the bitmap's rows, which hold
// blue, green and red as its BGR layout does.
void ConvertIntoRows(const avifImage& image, TBitmap& bitmap) {
  avifRGBImage rgb;
  Avif().avifRGBImageSetDefaults(&rgb, &image);
  rgb.format = AVIF_RGB_FORMAT_BGR;
  rgb.depth = 8;
  // libavif writes the whole picture from this pointer on, so the bitmap's rows must lie top row
  // first, BytesPerScanLine apart, and its size must equal the image's. The pixels belong to the
  // bitmap and must not go to avifRGBImageFreePixels.
  rgb.pixels = bitmap.ScanLine(0);
  rgb.rowBytes = static_cast<uint32_t>(bitmap.BytesPerScanLine());
  const avifResult result = Avif().avifImageYUVToRGB(&image, &rgb);
  if (result != AVIF_RESULT_OK) Raise("cannot convert the picture to RGB", result);
}

// The decoded picture as red, green, blue (and opacity) samples of its own depth, then into the
// bitmap's rows.
void ConvertPixels(const avifImage& image, TBitmap& bitmap) {
  const bool alpha = image.alphaPlane != nullptr;
  // Only opaque 8-bit pictures need neither blending nor rounding; the others go through a buffer
  // of their own, one row at a time.
  if (!alpha && image.depth == 8) return ConvertIntoRows(image, bitmap);
  TRgbPixels rgb;
  Avif().avifRGBImageSetDefaults(&rgb.Image, &image);
  rgb.Image.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  // Depths of 10 and 12 are kept for the row converter to round; above 8 bits libavif stores each
  // sample in 16 bits, hence the cast of the row pointer below.
  rgb.Image.depth = image.depth > 8 ? image.depth : 8;
  Avif().avifRGBImageAllocatePixels(&rgb.Image);
  const avifResult result = Avif().avifImageYUVToRGB(&image, &rgb.Image);
  if (result != AVIF_RESULT_OK) Raise("cannot convert the picture to RGB", result);
  for (int y = 0; y < bitmap.Height(); ++y) {
    // Widened before the multiplication, as the offset in a large picture can exceed 32 bits.
    const uint8_t* row = rgb.Image.pixels + static_cast<size_t>(y) * rgb.Image.rowBytes;
    if (rgb.Image.depth > 8)
      DeepRgbRowToBgr(reinterpret_cast<const uint16_t*>(row), bitmap.Width(), static_cast<int>(rgb.Image.depth), alpha,
                      bitmap.ScanLine(y));
    else
      RgbRowToBgr(row, bitmap.Width(), alpha, bitmap.ScanLine(y));
  }
}

// A decoder that has read the file's boxes, which tell the picture's size, depth and transforms,
// and nothing of its AV1 data yet.
std::unique_ptr<avifDecoder, TDecoderDeleter> ParsedDecoder(const TMemoryStream& file) {
  std::unique_ptr<avifDecoder, TDecoderDeleter> decoder(Avif().avifDecoderCreate());
  if (!decoder) throw Exception("AVIF: not enough memory for the decoder");
  decoder->maxThreads = 1;
  // libavif keeps this pointer and does not copy the bytes, so the file must outlive the decoder.
  // Both callers declare it first, which destroys it last.
  avifResult result = Avif().avifDecoderSetIOMemory(decoder.get(), file.Memory(), file.Bytes().size());
  if (result == AVIF_RESULT_OK) result = Avif().avifDecoderParse(decoder.get());
  if (result != AVIF_RESULT_OK) Raise("cannot read the file", result);
  return decoder;
}

// Quality 0 to 100 as AV1 quantizers, 63 (worst) to 0 (best).
int QuantizerFor(int quality) { return (63 * (100 - std::clamp(quality, 0, 100)) + 50) / 100; }

}  // namespace

const TGraphicClass& TAVIFGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TAVIFGraphic>("TAVIFGraphic", TBitmap::ClassInfo());
  return info;
}

void TAVIFGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  // Clears the orientation of an earlier picture; the new one is set only after the decode has
  // succeeded.
  SetOrientation(1);
  TMemoryStream file;
  file.LoadFromStream(stream);
  const auto decoder = ParsedDecoder(file);
  // The bitmap refuses a picture above the pixel-buffer limit before AV1 decoding allocates.
  TBitmap pixels(static_cast<int>(std::min<uint32_t>(decoder->image->width, INT32_MAX)),
                 static_cast<int>(std::min<uint32_t>(decoder->image->height, INT32_MAX)), pf24bit,
                 context.PixelBufferLimit);
  // The first call after parsing yields the first picture; later ones of a sequence are not
  // decoded.
  const avifResult result = Avif().avifDecoderNextImage(decoder.get());
  if (result != AVIF_RESULT_OK) Raise("cannot decode the picture", result);
  // The bitmap was made from the size in the boxes. A decoded picture of another size would make
  // ConvertIntoRows write past its rows, so this check must come before ConvertPixels.
  if (static_cast<int>(decoder->image->width) != pixels.Width() ||
      static_cast<int>(decoder->image->height) != pixels.Height())
    throw Exception("AVIF: the picture's size differs from the size the file states");
  ConvertPixels(*decoder->image, pixels);
  // Owned by the decoder and copied below; a file without a profile has size 0 and gives an empty
  // vector.
  const avifRWData& icc = decoder->image->icc;
  ConvertToSrgb(pixels, std::vector<uint8_t>(icc.data, icc.data + icc.size));
  Assign(pixels);
  SetOrientation(OrientationOf(*decoder->image));
}

TImageFacts ReadAvifFacts(TStream& stream) {
  TMemoryStream file;
  file.LoadFromStream(stream);
  const auto decoder = ParsedDecoder(file);
  const avifImage& image = *decoder->image;
  // Comes before the sizes are cast to int for the result.
  CheckFactsSize(image.width, image.height);
  // Monochrome counts one channel and colour three, plus one for opacity: a 10-bit colour picture
  // with opacity has 4 × 10 = 40 bits per pixel.
  const int channels = (image.yuvFormat == AVIF_PIXEL_FORMAT_YUV400 ? 1 : 3) + (decoder->alphaPresent ? 1 : 0);
  return {.Width = static_cast<int>(image.width),
          .Height = static_cast<int>(image.height),
          .BitsPerPixel = channels * static_cast<int>(image.depth),
          .Frames = std::max(1, decoder->imageCount),
          .Orientation = OrientationOf(image),
          .Profile = image.icc.size > 0};
}

void TAVIFGraphic::WriteStream(TStream& stream, const TWriteContext&) const {
  if (Empty()) throw Exception(kEmptyBitmap);
  // The method is const and the encoder is fed BGR rows, so the conversion to 24 bits happens on a
  // copy.
  TBitmap bgr;
  bgr.Assign(*this);
  bgr.SetPixelFormat(pf24bit);
  // Lossless pictures keep their colours exactly: RGB samples coded as they are, all at full size.
  const bool lossless = settings_.Lossless;
  // Lossless needs full-size colour planes, as the identity matrix cannot be combined with 4:2:0;
  // lossy pictures store colour at half the width and height.
  std::unique_ptr<avifImage, TImageDeleter> image(
      Avif().avifImageCreate(static_cast<uint32_t>(bgr.Width()), static_cast<uint32_t>(bgr.Height()), 8,
                             lossless ? AVIF_PIXEL_FORMAT_YUV444 : AVIF_PIXEL_FORMAT_YUV420));
  if (!image) throw Exception("AVIF: not enough memory for the picture");
  image->yuvRange = AVIF_RANGE_FULL;
  // The identity matrix stores green, blue and red directly in the planes, avoiding the rounding
  // of a YUV conversion. It must be set before avifImageRGBToYUV, which reads it.
  if (lossless) image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
  avifRGBImage rgb;
  Avif().avifRGBImageSetDefaults(&rgb, image.get());
  rgb.format = AVIF_RGB_FORMAT_BGR;
  rgb.pixels = bgr.ScanLine(0);
  rgb.rowBytes = static_cast<uint32_t>(bgr.BytesPerScanLine());
  avifResult result = Avif().avifImageRGBToYUV(image.get(), &rgb);
  if (result != AVIF_RESULT_OK) Raise("cannot convert the picture", result);

  std::unique_ptr<avifEncoder, TEncoderDeleter> encoder(Avif().avifEncoderCreate());
  if (!encoder) throw Exception("AVIF: not enough memory for the encoder");
  encoder->speed = std::clamp(settings_.Speed, AVIF_SPEED_SLOWEST, AVIF_SPEED_FASTEST);
  // Equal bounds pin the quantizer to one value: the default quality of 80 gives (63 × 20 + 50) /
  // 100 = 13.
  encoder->minQuantizer = encoder->maxQuantizer = lossless ? AVIF_QUANTIZER_LOSSLESS : QuantizerFor(settings_.Quality);
  avifRWData output = AVIF_DATA_EMPTY;
  result = Avif().avifEncoderWrite(encoder.get(), image.get(), &output);
  if (result != AVIF_RESULT_OK) {
    // The guard below does not exist yet and Raise never returns, so a partial output is freed by
    // hand.
    Avif().avifRWDataFree(&output);
    Raise("cannot encode the picture", result);
  }
  // Frees the encoded bytes even when WriteBuffer raises.
  const std::unique_ptr<avifRWData, void (*)(avifRWData*)> written(&output, Avif().avifRWDataFree);
  stream.WriteBuffer(output.data, static_cast<int64_t>(output.size));
}

}  // namespace kolbrix::formats
