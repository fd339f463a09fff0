#include "cli/FileConversion.h"

#include <exception>
#include <memory>

#include "cli/ImageFiles.h"
#include "formats/core/Picture.h"
#include "view/RandomInt.h"

namespace kolbrix::cli {

namespace {

std::string MessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

std::unique_ptr<formats::TBitmap> ReadPicture(const std::string& input, const TEffectSteps& effects) {
  if (!effects.Empty()) return LoadWithEffects(input, effects);
  formats::TPicture picture;
  LoadImageFile(input, picture);
  return PixelsOf(*picture.Graphic());
}

}  // namespace

std::optional<TFileFailure> ConvertFile(const std::string& input, const std::string& output,
                                        const TConversionRequest& request) {
  view::SetRandomState(0);
  std::unique_ptr<formats::TBitmap> pixels;
  try {
    pixels = ReadPicture(input, request.Effects);
  } catch (...) {
    return TFileFailure{input, MessageOf(std::current_exception())};
  }
  try {
    FindOutputWriter(output)->Write(*pixels, output, request.Options);
  } catch (...) {
    return TFileFailure{output, MessageOf(std::current_exception())};
  }
  return std::nullopt;
}

}  // namespace kolbrix::cli
