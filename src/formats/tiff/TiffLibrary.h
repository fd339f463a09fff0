#pragma once

#include <tiffio.h>

#include "formats/core/LoadableModule.h"

// The functions of libtiff that the TIFF family calls for the files its own reader refuses.
#define KOLBRIX_LIBTIFF_FUNCTIONS(X)      \
  X(TIFFClientOpenExt)                    \
  X(TIFFClose)                            \
  X(TIFFSetDirectory)                     \
  X(TIFFNumberOfDirectories)              \
  X(TIFFGetField)                         \
  X(TIFFGetFieldDefaulted)                \
  X(TIFFIsTiled)                          \
  X(TIFFStripSize)                        \
  X(TIFFTileSize)                         \
  X(TIFFComputeStrip)                     \
  X(TIFFReadEncodedStrip)                 \
  X(TIFFReadTile)                         \
  X(TIFFRGBAImageOK)                      \
  X(TIFFReadRGBAImageOriented)            \
  X(TIFFFindCODEC)                        \
  X(TIFFIsCODECConfigured)                \
  X(TIFFOpenOptionsAlloc)                 \
  X(TIFFOpenOptionsFree)                  \
  X(TIFFOpenOptionsSetErrorHandlerExtR)   \
  X(TIFFOpenOptionsSetWarningHandlerExtR) \
  X(TIFFOpenOptionsSetMaxSingleMemAlloc)

namespace kolbrix::formats {

// Each function named and typed as the library declares it.
struct TTiffLibrary {
  KOLBRIX_LIBTIFF_FUNCTIONS(KOLBRIX_FUNCTION_MEMBER)
};

// libtiff, loaded the first time a TIFF file needs it; raises Exception naming the library when it
// cannot be loaded, and tries again at the next file.
const TTiffLibrary& Tiff();

}  // namespace kolbrix::formats
