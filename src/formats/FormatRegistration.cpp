#include "formats/FormatRegistration.h"

#include "formats/Bitmap.h"
#include "formats/FileFormats.h"
#include "formats/JpegImage.h"
#include "formats/PcxReader.h"
#include "formats/TargaCodec.h"
#include "formats/TiffReader.h"

namespace kolbrix::formats {

// The one place that fixes the order of registration: the last registration of an extension
// wins, so the readers registered after the writers of the same extension open those files.
void RegisterFileFormats() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterFileFormat("jpeg", "Fichier image JPEG", TJPEGImage::ClassInfo());
  RegisterFileFormat("jpg", "Fichier image JPEG", TJPEGImage::ClassInfo());
  RegisterFileFormat("win", "Truevision images", TTargaGraphic::ClassInfo());
  RegisterFileFormat("vst", "Truevision images", TTargaGraphic::ClassInfo());
  RegisterFileFormat("vda", "Truevision images", TTargaGraphic::ClassInfo());
  RegisterFileFormat("tiff", "TIFF images", TTIFFGraphic::ClassInfo());
  RegisterFileFormat("tif", "TIFF images", TTIFFGraphic::ClassInfo());
  RegisterFileFormat("tga", "Truevision images", TTargaGraphic::ClassInfo());
  RegisterFileFormat("scr", "Word 5.x screen capture images", TPCXGraphic::ClassInfo());
  RegisterFileFormat("rle", "Windows bitmap", TBitmap::ClassInfo());
  RegisterFileFormat("pcx", "ZSoft PCX images", TPCXGraphic::ClassInfo());
  RegisterFileFormat("pcc", "ZSoft PCC images", TPCXGraphic::ClassInfo());
  RegisterFileFormat("icb", "Truevision images", TTargaGraphic::ClassInfo());
  RegisterFileFormat("dib", "Windows bitmap", TBitmap::ClassInfo());
}

}  // namespace kolbrix::formats
