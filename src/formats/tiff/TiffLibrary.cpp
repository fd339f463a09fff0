#include "formats/tiff/TiffLibrary.h"

#include "formats/core/LoadableModule.h"

namespace kolbrix::formats {

namespace {

TTiffLibrary BindTiff() {
  const TLoadableModule module("TIFF", KOLBRIX_LIBTIFF);
  TTiffLibrary tiff;
  KOLBRIX_BIND(module, tiff, TIFFClientOpenExt);
  KOLBRIX_BIND(module, tiff, TIFFClose);
  KOLBRIX_BIND(module, tiff, TIFFSetDirectory);
  KOLBRIX_BIND(module, tiff, TIFFNumberOfDirectories);
  KOLBRIX_BIND(module, tiff, TIFFGetField);
  KOLBRIX_BIND(module, tiff, TIFFGetFieldDefaulted);
  KOLBRIX_BIND(module, tiff, TIFFIsTiled);
  KOLBRIX_BIND(module, tiff, TIFFStripSize);
  KOLBRIX_BIND(module, tiff, TIFFTileSize);
  KOLBRIX_BIND(module, tiff, TIFFComputeStrip);
  KOLBRIX_BIND(module, tiff, TIFFReadEncodedStrip);
  KOLBRIX_BIND(module, tiff, TIFFReadTile);
  KOLBRIX_BIND(module, tiff, TIFFRGBAImageOK);
  KOLBRIX_BIND(module, tiff, TIFFReadRGBAImageOriented);
  KOLBRIX_BIND(module, tiff, TIFFFindCODEC);
  KOLBRIX_BIND(module, tiff, TIFFIsCODECConfigured);
  KOLBRIX_BIND(module, tiff, TIFFOpenOptionsAlloc);
  KOLBRIX_BIND(module, tiff, TIFFOpenOptionsFree);
  KOLBRIX_BIND(module, tiff, TIFFOpenOptionsSetErrorHandlerExtR);
  KOLBRIX_BIND(module, tiff, TIFFOpenOptionsSetWarningHandlerExtR);
  KOLBRIX_BIND(module, tiff, TIFFOpenOptionsSetMaxSingleMemAlloc);
  return tiff;
}

}  // namespace

const TTiffLibrary& Tiff() { return LoadedOnce<TTiffLibrary, BindTiff>(); }

}  // namespace kolbrix::formats
