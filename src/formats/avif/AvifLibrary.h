#pragma once

#include <avif/avif.h>

#include "formats/core/LoadableModule.h"

// The functions of libavif the AVIF family calls.
#define KOLBRIX_LIBAVIF_FUNCTIONS(X) \
  X(avifResultToString)              \
  X(avifDecoderCreate)               \
  X(avifDecoderDestroy)              \
  X(avifDecoderSetIOMemory)          \
  X(avifDecoderParse)                \
  X(avifDecoderNextImage)            \
  X(avifImageCreate)                 \
  X(avifImageDestroy)                \
  X(avifImageYUVToRGB)               \
  X(avifImageRGBToYUV)               \
  X(avifRGBImageSetDefaults)         \
  X(avifRGBImageAllocatePixels)      \
  X(avifRGBImageFreePixels)          \
  X(avifEncoderCreate)               \
  X(avifEncoderDestroy)              \
  X(avifEncoderWrite)                \
  X(avifRWDataFree)

namespace kolbrix::formats {

// Each function named and typed as the library declares it.
struct TAvifLibrary {
  KOLBRIX_LIBAVIF_FUNCTIONS(KOLBRIX_FUNCTION_MEMBER)
};

// libavif, loaded the first time an AVIF file is read or written; raises Exception naming the
// library when it cannot be loaded, and tries again at the next file.
const TAvifLibrary& Avif();

}  // namespace kolbrix::formats
