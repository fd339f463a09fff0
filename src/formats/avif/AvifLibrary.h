#pragma once

#include <avif/avif.h>

namespace kolbrix::formats {

// The functions of libavif the AVIF family calls, each named and typed as the library declares it.
struct TAvifLibrary {
  decltype(&::avifResultToString) avifResultToString;
  decltype(&::avifDecoderCreate) avifDecoderCreate;
  decltype(&::avifDecoderDestroy) avifDecoderDestroy;
  decltype(&::avifDecoderSetIOMemory) avifDecoderSetIOMemory;
  decltype(&::avifDecoderParse) avifDecoderParse;
  decltype(&::avifDecoderNextImage) avifDecoderNextImage;
  decltype(&::avifImageCreate) avifImageCreate;
  decltype(&::avifImageDestroy) avifImageDestroy;
  decltype(&::avifImageYUVToRGB) avifImageYUVToRGB;
  decltype(&::avifImageRGBToYUV) avifImageRGBToYUV;
  decltype(&::avifRGBImageSetDefaults) avifRGBImageSetDefaults;
  decltype(&::avifRGBImageAllocatePixels) avifRGBImageAllocatePixels;
  decltype(&::avifRGBImageFreePixels) avifRGBImageFreePixels;
  decltype(&::avifEncoderCreate) avifEncoderCreate;
  decltype(&::avifEncoderDestroy) avifEncoderDestroy;
  decltype(&::avifEncoderWrite) avifEncoderWrite;
  decltype(&::avifRWDataFree) avifRWDataFree;
};

// libavif, loaded the first time an AVIF file is read or written; raises Exception naming the
// library when it cannot be loaded, and tries again at the next file.
const TAvifLibrary& Avif();

}  // namespace kolbrix::formats
