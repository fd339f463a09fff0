#include "formats/avif/AvifLibrary.h"

#include "formats/core/LoadableModule.h"

namespace kolbrix::formats {

namespace {

TAvifLibrary BindAvif() {
  const TLoadableModule module("AVIF", KOLBRIX_LIBAVIF);
  TAvifLibrary avif;
  KOLBRIX_BIND(module, avif, avifResultToString);
  KOLBRIX_BIND(module, avif, avifDecoderCreate);
  KOLBRIX_BIND(module, avif, avifDecoderDestroy);
  KOLBRIX_BIND(module, avif, avifDecoderSetIOMemory);
  KOLBRIX_BIND(module, avif, avifDecoderParse);
  KOLBRIX_BIND(module, avif, avifDecoderNextImage);
  KOLBRIX_BIND(module, avif, avifImageCreate);
  KOLBRIX_BIND(module, avif, avifImageDestroy);
  KOLBRIX_BIND(module, avif, avifImageYUVToRGB);
  KOLBRIX_BIND(module, avif, avifImageRGBToYUV);
  KOLBRIX_BIND(module, avif, avifRGBImageSetDefaults);
  KOLBRIX_BIND(module, avif, avifRGBImageAllocatePixels);
  KOLBRIX_BIND(module, avif, avifRGBImageFreePixels);
  KOLBRIX_BIND(module, avif, avifEncoderCreate);
  KOLBRIX_BIND(module, avif, avifEncoderDestroy);
  KOLBRIX_BIND(module, avif, avifEncoderWrite);
  KOLBRIX_BIND(module, avif, avifRWDataFree);
  return avif;
}

}  // namespace

const TAvifLibrary& Avif() { return LoadedOnce<TAvifLibrary, BindAvif>(); }

}  // namespace kolbrix::formats
