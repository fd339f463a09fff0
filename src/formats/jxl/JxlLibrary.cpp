#include "formats/jxl/JxlLibrary.h"

#include "formats/core/LoadableModule.h"

namespace kolbrix::formats {

namespace {

TJxlLibrary BindJxl() {
  TJxlLibrary jxl;
  const TLoadableModule library("JPEG XL", KOLBRIX_LIBJXL);
  KOLBRIX_BIND(library, jxl, JxlDecoderCreate);
  KOLBRIX_BIND(library, jxl, JxlDecoderDestroy);
  KOLBRIX_BIND(library, jxl, JxlDecoderSubscribeEvents);
  KOLBRIX_BIND(library, jxl, JxlDecoderSetParallelRunner);
  KOLBRIX_BIND(library, jxl, JxlDecoderSetKeepOrientation);
  KOLBRIX_BIND(library, jxl, JxlDecoderSetUnpremultiplyAlpha);
  KOLBRIX_BIND(library, jxl, JxlDecoderSetInput);
  KOLBRIX_BIND(library, jxl, JxlDecoderReleaseInput);
  KOLBRIX_BIND(library, jxl, JxlDecoderProcessInput);
  KOLBRIX_BIND(library, jxl, JxlDecoderGetBasicInfo);
  KOLBRIX_BIND(library, jxl, JxlDecoderGetColorAsEncodedProfile);
  KOLBRIX_BIND(library, jxl, JxlDecoderSetPreferredColorProfile);
  KOLBRIX_BIND(library, jxl, JxlDecoderGetICCProfileSize);
  KOLBRIX_BIND(library, jxl, JxlDecoderGetColorAsICCProfile);
  KOLBRIX_BIND(library, jxl, JxlDecoderSetImageOutCallback);
  const TLoadableModule threads("JPEG XL", KOLBRIX_LIBJXL_THREADS);
  KOLBRIX_BIND(threads, jxl, JxlResizableParallelRunner);
  KOLBRIX_BIND(threads, jxl, JxlResizableParallelRunnerCreate);
  KOLBRIX_BIND(threads, jxl, JxlResizableParallelRunnerDestroy);
  KOLBRIX_BIND(threads, jxl, JxlResizableParallelRunnerSetThreads);
  KOLBRIX_BIND(threads, jxl, JxlResizableParallelRunnerSuggestThreads);
  return jxl;
}

}  // namespace

const TJxlLibrary& Jxl() { return LoadedOnce<TJxlLibrary, BindJxl>(); }

}  // namespace kolbrix::formats
