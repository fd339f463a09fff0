#include "formats/jxl/JxlGraphic.h"

#include <jxl/decode.h>

#include <memory>
#include <vector>

#include "formats/codecs/DecodedRows.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

struct TDecoderDeleter {
  void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

// Walks the decoder's events up to the first full frame.
class TJxlDecoding {
 public:
  TJxlDecoding(const uint8_t* data, size_t size) : decoder_(JxlDecoderCreate(nullptr)) {
    if (!decoder_) throw Exception("JPEG XL: not enough memory for the decoder");
    if (JxlDecoderSubscribeEvents(decoder_.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetKeepOrientation(decoder_.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetUnpremultiplyAlpha(decoder_.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder_.get(), data, size) != JXL_DEC_SUCCESS)
      throw Exception("JPEG XL: cannot set up the decoder");
    // The input is left open: the decoder then says when the file ends before its picture.
  }

  // Decodes the first frame into bitmap; returns the orientation the file states.
  int Decode(TBitmap& bitmap) {
    for (;;) {
      switch (JxlDecoderProcessInput(decoder_.get())) {
        case JXL_DEC_BASIC_INFO: ReadBasicInfo(bitmap); break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: SetOutput(); break;
        case JXL_DEC_FULL_IMAGE:
        case JXL_DEC_SUCCESS:
          if (pixels_.empty()) throw Exception("JPEG XL: the file holds no picture");
          CopyRows(bitmap);
          return static_cast<int>(info_.orientation);
        case JXL_DEC_NEED_MORE_INPUT: throw Exception("JPEG XL: the data end early");
        default: throw Exception("JPEG XL: invalid file");
      }
    }
  }

 private:
  void ReadBasicInfo(TBitmap& bitmap) {
    if (JxlDecoderGetBasicInfo(decoder_.get(), &info_) != JXL_DEC_SUCCESS) throw Exception("JPEG XL: invalid file");
    // The bitmap refuses a picture above the pixel-buffer limit before libjxl decodes it.
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(static_cast<int>(std::min<uint32_t>(info_.xsize, INT32_MAX)),
                   static_cast<int>(std::min<uint32_t>(info_.ysize, INT32_MAX)));
    format_ = {info_.alpha_bits > 0 ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  }

  void SetOutput() {
    size_t size = 0;
    if (JxlDecoderImageOutBufferSize(decoder_.get(), &format_, &size) != JXL_DEC_SUCCESS)
      throw Exception("JPEG XL: invalid file");
    pixels_.resize(size);
    if (JxlDecoderSetImageOutBuffer(decoder_.get(), &format_, pixels_.data(), size) != JXL_DEC_SUCCESS)
      throw Exception("JPEG XL: invalid file");
  }

  void CopyRows(TBitmap& bitmap) const {
    const size_t stride = static_cast<size_t>(bitmap.Width()) * format_.num_channels;
    if (pixels_.size() < stride * bitmap.Height()) throw Exception("JPEG XL: invalid file");
    for (int y = 0; y < bitmap.Height(); ++y)
      RgbRowToBgr(pixels_.data() + y * stride, bitmap.Width(), format_.num_channels == 4, bitmap.ScanLine(y));
  }

  std::unique_ptr<JxlDecoder, TDecoderDeleter> decoder_;
  JxlBasicInfo info_{};
  JxlPixelFormat format_{};
  std::vector<uint8_t> pixels_;
};

}  // namespace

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
