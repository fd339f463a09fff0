#pragma once

#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>

namespace kolbrix::formats {

// The functions of libjxl and of its thread pool that the JPEG XL family calls, each named and typed
// as the libraries declare it.
struct TJxlLibrary {
  decltype(&::JxlDecoderCreate) JxlDecoderCreate;
  decltype(&::JxlDecoderDestroy) JxlDecoderDestroy;
  decltype(&::JxlDecoderSubscribeEvents) JxlDecoderSubscribeEvents;
  decltype(&::JxlDecoderSetParallelRunner) JxlDecoderSetParallelRunner;
  decltype(&::JxlDecoderSetKeepOrientation) JxlDecoderSetKeepOrientation;
  decltype(&::JxlDecoderSetUnpremultiplyAlpha) JxlDecoderSetUnpremultiplyAlpha;
  decltype(&::JxlDecoderSetInput) JxlDecoderSetInput;
  decltype(&::JxlDecoderReleaseInput) JxlDecoderReleaseInput;
  decltype(&::JxlDecoderProcessInput) JxlDecoderProcessInput;
  decltype(&::JxlDecoderGetBasicInfo) JxlDecoderGetBasicInfo;
  decltype(&::JxlDecoderGetColorAsEncodedProfile) JxlDecoderGetColorAsEncodedProfile;
  decltype(&::JxlDecoderSetPreferredColorProfile) JxlDecoderSetPreferredColorProfile;
  decltype(&::JxlDecoderGetICCProfileSize) JxlDecoderGetICCProfileSize;
  decltype(&::JxlDecoderGetColorAsICCProfile) JxlDecoderGetColorAsICCProfile;
  decltype(&::JxlDecoderSetImageOutCallback) JxlDecoderSetImageOutCallback;
  decltype(&::JxlResizableParallelRunner) JxlResizableParallelRunner;
  decltype(&::JxlResizableParallelRunnerCreate) JxlResizableParallelRunnerCreate;
  decltype(&::JxlResizableParallelRunnerDestroy) JxlResizableParallelRunnerDestroy;
  decltype(&::JxlResizableParallelRunnerSetThreads) JxlResizableParallelRunnerSetThreads;
  decltype(&::JxlResizableParallelRunnerSuggestThreads) JxlResizableParallelRunnerSuggestThreads;
};

// libjxl and libjxl_threads, loaded the first time a JPEG XL file is read; raises Exception naming
// the library when one cannot be loaded, and tries again at the next file.
const TJxlLibrary& Jxl();

}  // namespace kolbrix::formats
