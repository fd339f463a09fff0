/*
 * Reads and writes WebP pictures through libwebp. A read loads the whole file into memory, asks
 * for its features, decodes either a still picture or an animation's first frame into a separate
 * 24-bit bitmap, converts its colours, and only then assigns it to the graphic along with the EXIF
 * orientation. The facts function stops at the features and goes on to the rest of the file just
 * for animations, to count frames. Writing encodes into memory first, so the stream receives bytes
 * only after the encoder has succeeded. Failures surface as exceptions with a WebP message.
 */
#include "formats/webp/WebpGraphic.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "formats/codecs/DecodedRows.h"
#include "formats/codecs/ExifOrientation.h"
#include "formats/codecs/IccProfiles.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

// Status codes without a text of their own are reported as an invalid file.
std::string StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "WebP: not enough memory to decode the picture";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "WebP: the file uses a feature libwebp does not support";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "WebP: the data end early";
    default: return "WebP: invalid file";
  }
}

struct TDemuxerDeleter {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// What an extended file's metadata chunks state: the orientation (EXIF) and the colour profile.
struct TWebpMetadata {
  int Orientation = 1;
  std::vector<uint8_t> Profile;
};

// Metadata are optional: if the container can't be parsed or a chunk is absent, the defaults stay,
// orientation 1 and an empty profile, and the picture still loads.
TWebpMetadata ReadMetadata(const WebPData& data) {
  TWebpMetadata metadata;
  std::unique_ptr<WebPDemuxer, TDemuxerDeleter> demuxer(WebPDemux(&data));
  if (!demuxer) return metadata;
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demuxer.get(), "EXIF", 1, &chunk))
    metadata.Orientation = ExifOrientation(chunk.chunk.bytes, chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  // The iterator merely points at the chunk's bytes, so the profile is copied before the iterator
  // is released.
  if (WebPDemuxGetChunk(demuxer.get(), "ICCP", 1, &chunk))
    metadata.Profile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return metadata;
}

struct TAnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The first picture of an animation as the canvas shows it, drawn onto white.
void DecodeFirstFrame(const WebPData& data, TBitmap& bitmap) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) throw Exception("WebP: libwebp is not the version built against");
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  std::unique_ptr<WebPAnimDecoder, TAnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) throw Exception("WebP: invalid animation");
  WebPAnimInfo info;
  // The rows below are copied by the bitmap's size, so a canvas of another size would be read out
  // of step or past its end.
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || static_cast<int>(info.canvas_width) != bitmap.Width() ||
      static_cast<int>(info.canvas_height) != bitmap.Height())
    throw Exception("WebP: invalid animation");
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  // The canvas belongs to the decoder and must be used while the decoder lives; the timestamp is
  // required by the call but not needed here.
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) throw Exception("WebP: invalid animation frame");
  const size_t stride = static_cast<size_t>(bitmap.Width()) * 4;
  for (int y = 0; y < bitmap.Height(); ++y) RgbRowToBgr(canvas + y * stride, bitmap.Width(), true, bitmap.ScanLine(y));
}

// A still picture: opaque ones straight into the bitmap's rows, others through a buffer of
// red, green, blue and opacity.
void DecodeStill(const WebPData& data, bool alpha, TBitmap& bitmap) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) throw Exception("WebP: libwebp is not the version built against");
  // Lossy pictures are filtered on a second thread while the next rows decode.
  config.options.use_threads = 1;
  const int width = bitmap.Width(), height = bitmap.Height();
  std::vector<uint8_t> rgba;
  WebPRGBABuffer& output = config.output.u.RGBA;
  // libwebp writes into memory supplied here rather than allocating its own, so WebPFreeDecBuffer
  // leaves that memory alone and both the vector and the bitmap keep ownership.
  config.output.is_external_memory = 1;
  if (alpha) {
    // Four bytes a pixel: 100 x 50 pixels need a stride of 400 and 20000 bytes. The cast comes
    // first so that the product is computed in size_t, not int.
    rgba.resize(static_cast<size_t>(width) * height * 4);
    config.output.colorspace = MODE_RGBA;
    output.rgba = rgba.data();
    output.stride = width * 4;
    output.size = rgba.size();
  } else {
    config.output.colorspace = MODE_BGR;
    // Decoding straight into the bitmap relies on its rows lying one after another from the top,
    // BytesPerScanLine apart, any row padding included.
    output.rgba = bitmap.ScanLine(0);
    output.stride = bitmap.BytesPerScanLine();
    output.size = static_cast<size_t>(output.stride) * height;
  }
  const VP8StatusCode status = WebPDecode(data.bytes, data.size, &config);
  // Released before the status is checked, so that a failed decode doesn't skip it.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) throw Exception(StatusText(status));
  if (alpha)
    for (int y = 0; y < height; ++y) RgbRowToBgr(rgba.data() + y * output.stride, width, true, bitmap.ScanLine(y));
}

}  // namespace

const TGraphicClass& TWebPGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TWebPGraphic>("TWebPGraphic", TBitmap::ClassInfo());
  return info;
}

void TWebPGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  // Clears the orientation of an earlier picture, which would otherwise survive a read that fails
  // further on.
  SetOrientation(1);
  TMemoryStream file;
  file.LoadFromStream(stream);
  const WebPData data{file.Memory(), file.Bytes().size()};
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data.bytes, data.size, &features);
  if (status != VP8_STATUS_OK) throw Exception(StatusText(status));
  // The bitmap refuses a picture above the pixel-buffer limit before libwebp allocates for it.
  TBitmap pixels(features.width, features.height, pf24bit, context.PixelBufferLimit);
  if (features.has_animation)
    DecodeFirstFrame(data, pixels);
  else
    DecodeStill(data, features.has_alpha, pixels);
  const TWebpMetadata metadata = ReadMetadata(data);
  ConvertToSrgb(pixels, metadata.Profile);
  Assign(pixels);
  // Set after Assign, so that nothing Assign brings along can replace the file's orientation.
  SetOrientation(metadata.Orientation);
}

TImageFacts ReadWebpFacts(TStream& stream) {
  // The RIFF header and the first chunk's header come first; unknown chunks never precede them.
  constexpr int64_t kFeatureBytes = 4096;
  // Takes at most 4096 bytes, or fewer when the stream holds less; the clamp also turns a negative
  // remainder into an empty read.
  std::vector<uint8_t> head(static_cast<size_t>(std::clamp<int64_t>(stream.Remaining(), 0, kFeatureBytes)));
  stream.ReadBuffer(head.data(), static_cast<int64_t>(head.size()));
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(head.data(), head.size(), &features);
  if (status != VP8_STATUS_OK) throw Exception(StatusText(status));
  CheckFactsSize(features.width, features.height);
  TImageFacts facts{.Width = features.width, .Height = features.height, .BitsPerPixel = features.has_alpha ? 32 : 24};
  if (features.has_animation) {
    // Counting the frames walks the chunks, without decoding any.
    std::vector<uint8_t> file = std::move(head);
    // Continues where the first read stopped: of a 10000-byte file, 4096 bytes are already here
    // and 5904 are appended, giving the demuxer the file in one piece.
    const size_t start = file.size();
    file.resize(start + static_cast<size_t>(std::max<int64_t>(stream.Remaining(), 0)));
    stream.ReadBuffer(file.data() + start, static_cast<int64_t>(file.size() - start));
    const WebPData data{file.data(), file.size()};
    std::unique_ptr<WebPDemuxer, TDemuxerDeleter> demuxer(WebPDemux(&data));
    if (!demuxer) throw Exception("WebP: invalid animation");
    // A count of zero is raised to 1.
    facts.Frames = std::max(1, static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_FRAME_COUNT)));
  }
  return facts;
}

void TWebPGraphic::WriteStream(TStream& stream, const TWriteContext&) const {
  if (Empty()) throw Exception(kEmptyBitmap);
  // Works on a 24-bit copy, since the method is const and the import below expects blue, green and
  // red bytes.
  TBitmap bgr;
  bgr.Assign(*this);
  bgr.SetPixelFormat(pf24bit);
  if (bgr.Width() > WEBP_MAX_DIMENSION || bgr.Height() > WEBP_MAX_DIMENSION)
    throw Exception(FormatText("WebP: a picture of %d x %d pixels is larger than the format allows (%d x %d)",
                               bgr.Width(), bgr.Height(), WEBP_MAX_DIMENSION, WEBP_MAX_DIMENSION));
  WebPConfig config;
  // The preset fills the whole configuration, so it must run before the fields below are changed.
  // SetWriteSettings stores values unchecked, and the clamps here bring them into range: a quality
  // of 250 becomes 100, an effort of 9 becomes 6.
  if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, static_cast<float>(std::clamp(settings_.Quality, 0, 100))))
    throw Exception("WebP: libwebp is not the version built against");
  config.lossless = settings_.Lossless ? 1 : 0;
  config.method = std::clamp(settings_.Effort, 0, 6);
  if (settings_.Lossless) config.exact = 1;
  WebPPicture picture;
  WebPPictureInit(&picture);
  // Selects ARGB storage for lossless and YUV for lossy. It must be set before the import, which
  // converts the pixels into the chosen layout; going through YUV would lose exact colours.
  picture.use_argb = settings_.Lossless ? 1 : 0;
  picture.width = bgr.Width();
  picture.height = bgr.Height();
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool encoded =
      WebPPictureImportBGR(&picture, bgr.ScanLine(0), bgr.BytesPerScanLine()) && WebPEncode(&config, &picture);
  // Copied out before the picture is freed, for use in the message below.
  const int error = picture.error_code;
  WebPPictureFree(&picture);
  // Takes over the encoder's memory before the error check, so it is freed with WebPFree on the
  // throwing path too, and also if the stream write fails.
  std::unique_ptr<uint8_t, void (*)(void*)> bytes(writer.mem, WebPFree);
  if (!encoded) throw Exception(FormatText("WebP: the picture could not be encoded (libwebp error %d)", error));
  stream.WriteBuffer(writer.mem, static_cast<int64_t>(writer.size));
}

}  // namespace kolbrix::formats
