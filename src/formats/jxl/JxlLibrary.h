#pragma once

#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>

#include "formats/core/LoadableModule.h"

// The functions of libjxl and of its thread pool that the JPEG XL family calls.
#define KOLBRIX_LIBJXL_FUNCTIONS(X)     \
  X(JxlDecoderCreate)                   \
  X(JxlDecoderDestroy)                  \
  X(JxlDecoderSubscribeEvents)          \
  X(JxlDecoderSetParallelRunner)        \
  X(JxlDecoderSetKeepOrientation)       \
  X(JxlDecoderSetUnpremultiplyAlpha)    \
  X(JxlDecoderSetInput)                 \
  X(JxlDecoderReleaseInput)             \
  X(JxlDecoderProcessInput)             \
  X(JxlDecoderGetBasicInfo)             \
  X(JxlDecoderGetColorAsEncodedProfile) \
  X(JxlDecoderSetPreferredColorProfile) \
  X(JxlDecoderGetICCProfileSize)        \
  X(JxlDecoderGetColorAsICCProfile)     \
  X(JxlDecoderSetImageOutCallback)

#define KOLBRIX_LIBJXL_THREADS_FUNCTIONS(X) \
  X(JxlResizableParallelRunner)             \
  X(JxlResizableParallelRunnerCreate)       \
  X(JxlResizableParallelRunnerDestroy)      \
  X(JxlResizableParallelRunnerSetThreads)   \
  X(JxlResizableParallelRunnerSuggestThreads)

namespace kolbrix::formats {

// Each function named and typed as the library declares it.
struct TJxlLibrary {
  KOLBRIX_LIBJXL_FUNCTIONS(KOLBRIX_FUNCTION_MEMBER)
  KOLBRIX_LIBJXL_THREADS_FUNCTIONS(KOLBRIX_FUNCTION_MEMBER)
};

// libjxl and libjxl_threads, loaded the first time a JPEG XL file is read; raises Exception naming
// the library when one cannot be loaded, and tries again at the next file.
const TJxlLibrary& Jxl();

}  // namespace kolbrix::formats
