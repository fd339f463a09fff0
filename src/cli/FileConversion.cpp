#include "cli/FileConversion.h"

#include <exception>
#include <memory>

#include "cli/ImageFiles.h"
#include "formats/core/Orientation.h"
#include "formats/core/Picture.h"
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
  warning = picture.Graphic()->ReadWarning();
  if (!request.KeepOrientation) formats::TurnUpright(picture);
  CropPicture(picture, request.Geometry);
  std::unique_ptr<formats::TBitmap> pixels =
      request.Effects.Empty() ? PixelsOf(*picture.Graphic()) : WithEffects(picture, request.Effects);
  ResizePixels(*pixels, request.Geometry, request.Threads);
  return pixels;
}

}  // namespace

TFileResult ConvertFile(const std::string& input, const std::string& output, const TConversionRequest& request) {
  view::SetRandomState(0);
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
