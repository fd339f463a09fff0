#pragma once

#include <tiffio.h>

namespace kolbrix::formats {

// The functions of libtiff that the TIFF family calls for the files its own reader refuses, each
// named and typed as the library declares it.
struct TTiffLibrary {
  decltype(&::TIFFClientOpenExt) TIFFClientOpenExt;
  decltype(&::TIFFClose) TIFFClose;
  decltype(&::TIFFSetDirectory) TIFFSetDirectory;
  decltype(&::TIFFNumberOfDirectories) TIFFNumberOfDirectories;
  decltype(&::TIFFGetField) TIFFGetField;
  decltype(&::TIFFGetFieldDefaulted) TIFFGetFieldDefaulted;
  decltype(&::TIFFIsTiled) TIFFIsTiled;
  decltype(&::TIFFStripSize) TIFFStripSize;
  decltype(&::TIFFTileSize) TIFFTileSize;
  decltype(&::TIFFComputeStrip) TIFFComputeStrip;
  decltype(&::TIFFReadEncodedStrip) TIFFReadEncodedStrip;
  decltype(&::TIFFReadTile) TIFFReadTile;
  decltype(&::TIFFRGBAImageOK) TIFFRGBAImageOK;
  decltype(&::TIFFReadRGBAImageOriented) TIFFReadRGBAImageOriented;
  decltype(&::TIFFFindCODEC) TIFFFindCODEC;
  decltype(&::TIFFIsCODECConfigured) TIFFIsCODECConfigured;
  decltype(&::TIFFOpenOptionsAlloc) TIFFOpenOptionsAlloc;
  decltype(&::TIFFOpenOptionsFree) TIFFOpenOptionsFree;
  decltype(&::TIFFOpenOptionsSetErrorHandlerExtR) TIFFOpenOptionsSetErrorHandlerExtR;
  decltype(&::TIFFOpenOptionsSetWarningHandlerExtR) TIFFOpenOptionsSetWarningHandlerExtR;
  decltype(&::TIFFOpenOptionsSetMaxSingleMemAlloc) TIFFOpenOptionsSetMaxSingleMemAlloc;
};

// libtiff, loaded the first time a TIFF file needs it; raises Exception naming the library when it
// cannot be loaded, and tries again at the next file.
const TTiffLibrary& Tiff();

}  // namespace kolbrix::formats
