#include "cli/FileConversion.h"

#include <exception>
#include <memory>

#include "cli/BatchConversion.h"
#include "cli/ImageFiles.h"
#include "formats/FormatRegistration.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Orientation.h"
#include "formats/core/Picture.h"
#include "formats/core/RowReader.h"
#include "formats/core/Streams.h"
#include "formats/core/Translation.h"
#include "view/RandomInt.h"

namespace kolbrix::cli {

namespace {

std::string MessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return formats::Tr("unknown error");
  }
}

std::unique_ptr<formats::TBitmap> ReadPicture(const std::string& input, const TConversionRequest& request,
                                              std::string& warning) {
  formats::TPicture picture;
  LoadImageFile(input, picture, request.Reading, request.Page);
  const std::optional<TSize> size =
      request.Effects.Empty() ? PrepareResize(picture, request.Geometry, !request.KeepOrientation) : std::nullopt;
  const std::string content = ContentWarning(picture, input), read = picture.Graphic()->ReadWarning();
  warning = content.empty() || read.empty() ? content + read : content + "; " + read;
  if (!request.KeepOrientation) formats::TurnUpright(picture);
  CropPicture(picture, request.Geometry);
  std::unique_ptr<formats::TBitmap> pixels =
      request.Effects.Empty() ? PixelsOf(*picture.Graphic()) : WithEffects(picture, request.Effects);
  // The picture is resampled on the processors its write may compress on.
  ResizePixels(*pixels, request.Geometry, size,
               request.Writing.Threads > 0 ? request.Writing.Threads : ProcessorCount());
  return pixels;
}

// Passes the rows of a reader on and remembers whether reading one failed, so that a failure met
// while writing is told as the input's when the input caused it.
class TWatchedRows : public formats::TRowReader {
 public:
  explicit TWatchedRows(TRowReader& rows) : rows_(rows) {
    SetShape(rows.Width(), rows.Height(), rows.PixelFormat(), rows.Palette(), UINT64_MAX);
  }

  void ReadRow(uint8_t* row) override {
    try {
      rows_.ReadRow(row);
    } catch (...) {
      failed_ = true;
      throw;
    }
  }

  bool DeliverRedFirst() override { return rows_.DeliverRedFirst(); }

  bool Failed() const { return failed_; }

 private:
  TRowReader& rows_;
  bool failed_ = false;
};

// The rows of the input, where nothing needs its picture whole: no effect, crop or resize is asked, its format
// reads by rows (with the class the extension registry opens it with) and the output's writes
// them. None where the whole picture's way must convert it, also when the reader refuses the
// file's header: that way then tells why, as it always has.
std::unique_ptr<formats::TRowReader> OpenRows(const std::string& input, const std::string& output,
                                              const TConversionRequest& request,
                                              std::unique_ptr<formats::TFileStream>& stream) {
  const bool changesPicture = !request.Effects.Empty() || request.Geometry.Crop || request.Geometry.Resize;
  if (changesPicture || request.Page != 0) return nullptr;
  const formats::TFormatDescriptor* writing = FindOutputWriter(output);
  const std::string extension = formats::ExtensionOf(input);
  const formats::TFormatDescriptor* reading = formats::FindFileFormat(extension);
  if (!writing || !writing->WriteRows || !reading || !reading->OpenRows ||
      formats::TFileFormatsList::Instance().FindExt(extension) != &reading->GraphicClass())
    return nullptr;
  try {
    stream = std::make_unique<formats::TFileStream>(input, formats::fmOpenRead);
    std::unique_ptr<formats::TRowReader> rows = reading->OpenRows(*stream, request.Reading);
    return rows && rows->Width() > 0 && rows->Height() > 0 ? std::move(rows) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Writes each row as it is read: a picture of many megapixels costs a strip of it, and the file
// is the one the whole picture's way writes, byte for byte.
TFileResult ConvertRows(formats::TRowReader& rows, const std::string& input, const std::string& output,
                        const TConversionRequest& request) {
  TWatchedRows watched(rows);
  TFileResult result;
  try {
    FindOutputWriter(output)->WriteRows(watched, output, request.Options, request.Writing);
  } catch (...) {
    result.Failure = TFileMessage{watched.Failed() ? input : output, MessageOf(std::current_exception())};
  }
  return result;
}

}  // namespace

TFileResult ConvertFile(const std::string& input, const std::string& output, const TConversionRequest& request) {
  view::SetRandomState(0);
  std::unique_ptr<formats::TFileStream> stream;
  if (const std::unique_ptr<formats::TRowReader> rows = OpenRows(input, output, request, stream))
    return ConvertRows(*rows, input, output, request);
  std::unique_ptr<formats::TBitmap> pixels;
  std::string warning;
  TFileResult result;
  try {
    pixels = ReadPicture(input, request, warning);
  } catch (...) {
    result.Failure = TFileMessage{input, MessageOf(std::current_exception())};
    return result;
  }
  if (!warning.empty()) result.Warning = TFileMessage{input, warning};
  try {
    FindOutputWriter(output)->Write(*pixels, output, request.Options, request.Writing);
  } catch (...) {
    result.Failure = TFileMessage{output, MessageOf(std::current_exception())};
  }
  return result;
}

}  // namespace kolbrix::cli
