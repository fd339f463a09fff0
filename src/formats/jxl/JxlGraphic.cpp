#include "formats/jxl/JxlGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "formats/codecs/DecodedRows.h"
#include "formats/codecs/IccProfiles.h"
#include "formats/core/ContentSignatures.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"
#include "formats/jxl/JxlLibrary.h"

namespace kolbrix::formats {

namespace {

// libjxl tells the standard error why it refuses data that are no JPEG XL file before it returns
// its error: the signature is checked here first, so that a misnamed file fails quietly.
void CheckSignature(std::span<const uint8_t> start) {
  if (ExtensionOfContent(start) != "jxl") throw Exception("JPEG XL: invalid file");
}

struct TDecoderDeleter {
  void operator()(JxlDecoder* decoder) const { Jxl().JxlDecoderDestroy(decoder); }
};
struct TRunnerDeleter {
  void operator()(void* runner) const { Jxl().JxlResizableParallelRunnerDestroy(runner); }
};

// sRGB, or what files converted from PNG state for it: its primaries and white with a plain
// gamma of 1 / 2.2.
bool IsSrgb(const JxlColorEncoding& encoding) {
  const bool grey = encoding.color_space == JXL_COLOR_SPACE_GRAY;
  const bool srgbTone =
      encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB ||
      (encoding.transfer_function == JXL_TRANSFER_FUNCTION_GAMMA && std::abs(encoding.gamma - 1 / 2.2) < 0.001);
  return (grey || encoding.color_space == JXL_COLOR_SPACE_RGB) && encoding.white_point == JXL_WHITE_POINT_D65 &&
         (grey || encoding.primaries == JXL_PRIMARIES_SRGB) && srgbTone;
}

JxlColorEncoding Srgb() {
  JxlColorEncoding srgb{};
  srgb.color_space = JXL_COLOR_SPACE_RGB;
  srgb.white_point = JXL_WHITE_POINT_D65;
  srgb.primaries = JXL_PRIMARIES_SRGB;
  srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
  srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
  return srgb;
}

// Walks the decoder's events up to the first full frame, which libjxl decodes on the threads the
// picture's size calls for and hands over in runs of pixels, put straight into the bitmap's rows.
class TJxlDecoding {
 public:
  TJxlDecoding(const uint8_t* data, size_t size)
      : jxl_(Jxl()), decoder_(jxl_.JxlDecoderCreate(nullptr)), runner_(jxl_.JxlResizableParallelRunnerCreate(nullptr)) {
    CheckSignature({data, size});
    if (!decoder_ || !runner_) throw Exception("JPEG XL: not enough memory for the decoder");
    if (jxl_.JxlDecoderSubscribeEvents(
            decoder_.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        jxl_.JxlDecoderSetParallelRunner(decoder_.get(), jxl_.JxlResizableParallelRunner, runner_.get()) !=
            JXL_DEC_SUCCESS ||
        jxl_.JxlDecoderSetKeepOrientation(decoder_.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        jxl_.JxlDecoderSetUnpremultiplyAlpha(decoder_.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        jxl_.JxlDecoderSetInput(decoder_.get(), data, size) != JXL_DEC_SUCCESS)
      throw Exception("JPEG XL: cannot set up the decoder");
    // The input is left open: the decoder then says when the file ends before its picture.
  }

  // Decodes the first frame into bitmap, in sRGB; returns the orientation the file states.
  int Decode(TBitmap& bitmap) {
    for (;;) {
      switch (jxl_.JxlDecoderProcessInput(decoder_.get())) {
        case JXL_DEC_BASIC_INFO: ReadBasicInfo(bitmap); break;
        case JXL_DEC_COLOR_ENCODING: ChooseColours(); break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: SetOutput(bitmap); break;
        case JXL_DEC_FULL_IMAGE:
        case JXL_DEC_SUCCESS:
          if (!rows_) throw Exception("JPEG XL: the file holds no picture");
          ConvertToSrgb(bitmap, profile_);
          return static_cast<int>(info_.orientation);
        case JXL_DEC_NEED_MORE_INPUT: throw Exception("JPEG XL: the data end early");
        default: throw Exception("JPEG XL: invalid file");
      }
    }
  }

 private:
  void ReadBasicInfo(TBitmap& bitmap) {
    if (jxl_.JxlDecoderGetBasicInfo(decoder_.get(), &info_) != JXL_DEC_SUCCESS)
      throw Exception("JPEG XL: invalid file");
    // The bitmap refuses a picture above the pixel-buffer limit before libjxl decodes it.
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(static_cast<int>(std::min<uint32_t>(info_.xsize, INT32_MAX)),
                   static_cast<int>(std::min<uint32_t>(info_.ysize, INT32_MAX)));
    format_ = {info_.alpha_bits > 0 ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    jxl_.JxlResizableParallelRunnerSetThreads(runner_.get(),
                                              jxl_.JxlResizableParallelRunnerSuggestThreads(info_.xsize, info_.ysize));
  }

  // Pixels coded in libjxl's own colour space come out in sRGB; pixels kept in the file's colours
  // are converted from the profile that describes them, unless they are in sRGB already.
  void ChooseColours() {
    JxlColorEncoding original{};
    if (jxl_.JxlDecoderGetColorAsEncodedProfile(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                                &original) == JXL_DEC_SUCCESS &&
        IsSrgb(original))
      return;
    const JxlColorEncoding srgb = Srgb();
    if (!info_.uses_original_profile && info_.num_color_channels == 3 &&
        jxl_.JxlDecoderSetPreferredColorProfile(decoder_.get(), &srgb) == JXL_DEC_SUCCESS)
      return;
    size_t size = 0;
    if (jxl_.JxlDecoderGetICCProfileSize(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
        JXL_DEC_SUCCESS)
      return;
    profile_.resize(size);
    if (jxl_.JxlDecoderGetColorAsICCProfile(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, profile_.data(),
                                            size) != JXL_DEC_SUCCESS)
      profile_.clear();
  }

  void SetOutput(TBitmap& bitmap) {
    rows_ = bitmap.ScanLine(0);
    stride_ = static_cast<size_t>(bitmap.BytesPerScanLine());
    width_ = static_cast<size_t>(bitmap.Width());
    height_ = static_cast<size_t>(bitmap.Height());
    if (jxl_.JxlDecoderSetImageOutCallback(decoder_.get(), &format_, PutRun, this) != JXL_DEC_SUCCESS)
      throw Exception("JPEG XL: invalid file");
  }

  // Called on the decoder's threads, each with pixels of its own.
  static void PutRun(void* opaque, size_t x, size_t y, size_t count, const void* pixels) {
    const auto& self = *static_cast<const TJxlDecoding*>(opaque);
    if (y >= self.height_ || x >= self.width_ || count > self.width_ - x) return;
    RgbRowToBgr(static_cast<const uint8_t*>(pixels), static_cast<int>(count), self.format_.num_channels == 4,
                self.rows_ + y * self.stride_ + 3 * x);
  }

  const TJxlLibrary& jxl_;
  std::unique_ptr<JxlDecoder, TDecoderDeleter> decoder_;
  std::unique_ptr<void, TRunnerDeleter> runner_;
  JxlBasicInfo info_{};
  JxlPixelFormat format_{};
  std::vector<uint8_t> profile_;
  uint8_t* rows_ = nullptr;
  size_t stride_ = 0, width_ = 0, height_ = 0;
};

// Hands the decoder the bytes it has not taken yet and the next part of the file, as much as it
// has read so far, so that a file is read once however far its header reaches.
void FeedMore(const TJxlLibrary& jxl, JxlDecoder& decoder, TStream& stream, std::vector<uint8_t>& input) {
  const size_t untaken = jxl.JxlDecoderReleaseInput(&decoder);
  const int64_t more = std::min(stream.Remaining(), std::max<int64_t>(int64_t{1} << 16, stream.Position()));
  if (more <= 0) throw Exception("JPEG XL: the data end early");
  input.erase(input.begin(), input.end() - static_cast<std::ptrdiff_t>(untaken));
  const size_t start = input.size();
  input.resize(start + static_cast<size_t>(more));
  stream.ReadBuffer(input.data() + start, more);
  if (jxl.JxlDecoderSetInput(&decoder, input.data(), input.size()) != JXL_DEC_SUCCESS)
    throw Exception("JPEG XL: invalid file");
}

TImageFacts FactsOfBasicInfo(const JxlBasicInfo& info) {
  CheckFactsSize(info.xsize, info.ysize);
  return {.Width = static_cast<int>(info.xsize),
          .Height = static_cast<int>(info.ysize),
          .BitsPerPixel = static_cast<int>(info.num_color_channels * info.bits_per_sample + info.alpha_bits),
          .Frames = info.have_animation ? 0 : 1,
          .Orientation = static_cast<int>(info.orientation)};
}

}  // namespace

TImageFacts ReadJxlFacts(TStream& stream) {
  const TJxlLibrary& jxl = Jxl();
  const std::unique_ptr<JxlDecoder, TDecoderDeleter> decoder(jxl.JxlDecoderCreate(nullptr));
  if (!decoder || jxl.JxlDecoderSubscribeEvents(
                      decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FRAME) != JXL_DEC_SUCCESS)
    throw Exception("JPEG XL: cannot set up the decoder");
  // The signature's longest form, the container's first box, before the decoder sees anything.
  std::vector<uint8_t> input(static_cast<size_t>(std::min<int64_t>(stream.Remaining(), 12)));
  stream.ReadBuffer(input.data(), static_cast<int64_t>(input.size()));
  CheckSignature(input);
  if (jxl.JxlDecoderSetInput(decoder.get(), input.data(), input.size()) != JXL_DEC_SUCCESS)
    throw Exception("JPEG XL: invalid file");
  JxlBasicInfo info{};
  TImageFacts facts;
  for (;;) {
    switch (jxl.JxlDecoderProcessInput(decoder.get())) {
      case JXL_DEC_NEED_MORE_INPUT: FeedMore(jxl, *decoder, stream, input); break;
      case JXL_DEC_BASIC_INFO:
        if (jxl.JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
          throw Exception("JPEG XL: invalid file");
        facts = FactsOfBasicInfo(info);
        break;
      case JXL_DEC_COLOR_ENCODING: {
        // Colours that no enumerated colour space describes come with an ICC profile.
        JxlColorEncoding encoding{};
        facts.Profile = jxl.JxlDecoderGetColorAsEncodedProfile(
                            decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &encoding) != JXL_DEC_SUCCESS;
        // A still picture's header ends here; an animation's frames are counted from their headers.
        if (!info.have_animation) return facts;
        break;
      }
      case JXL_DEC_FRAME: ++facts.Frames; break;
      case JXL_DEC_SUCCESS: return facts;
      default: throw Exception("JPEG XL: invalid file");
    }
  }
}

const TGraphicClass& TJXLGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TJXLGraphic>("TJXLGraphic", TBitmap::ClassInfo());
  return info;
}

void TJXLGraphic::WriteStream(TStream&, const TWriteContext&) const {}

void TJXLGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  SetOrientation(1);
  TMemoryStream file;
  file.LoadFromStream(stream);
  TBitmap pixels;
  pixels.SetPixelBufferLimit(context.PixelBufferLimit);
  const int orientation = TJxlDecoding(file.Memory(), file.Bytes().size()).Decode(pixels);
  Assign(pixels);
  SetOrientation(orientation);
}

}  // namespace kolbrix::formats
