#include "formats/FormatRegistration.h"

#include "formats/raster/AutodeskReader.h"
#include "formats/core/Bitmap.h"
#include "formats/raster/CutReader.h"
#include "formats/core/FileFormats.h"
#include "formats/gif/GifCodec.h"
#include "formats/gif/GifReader.h"
#include "formats/jpeg/JpegImage.h"
#include "formats/raster/PcdReader.h"
#include "formats/pcx/PcxReader.h"
#include "formats/pcx/PcxWriter.h"
#include "formats/png/PngCodec.h"
#include "formats/raster/PortableMapReader.h"
#include "formats/raster/PsdReader.h"
#include "formats/raster/RlaReader.h"
#include "formats/raster/SgiReader.h"
#include "formats/targa/TargaCodec.h"
#include "formats/tiff/TiffReader.h"

namespace kolbrix::formats {

// The one place that fixes the order of registration: the last registration of an extension
// wins, so the readers registered after the writers of the same extension open those files.
void RegisterFileFormats() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterFileFormat("PCX", "PCX V3.0+ image", TPCXImage::ClassInfo());
  RegisterClipboardFormat(RegisterClipboardFormatName(kPCXClipboardFormatName), TPCXImage::ClassInfo());
  RegisterFileFormat("GIF", "GIF Image", TGIFImage::ClassInfo());
  RegisterClipboardFormat(CF_GIF(), TGIFImage::ClassInfo());
  RegisterFileFormat("PNG", "Portable Network Graphics", TPNGObject::ClassInfo());
  RegisterFileFormat("jpeg", "Fichier image JPEG", TJPEGImage::ClassInfo());
  RegisterFileFormat("jpg", "Fichier image JPEG", TJPEGImage::ClassInfo());
  RegisterFileFormat("win", "Truevision images", TTargaGraphic::ClassInfo());
  RegisterFileFormat("vst", "Truevision images", TTargaGraphic::ClassInfo());
  RegisterFileFormat("vda", "Truevision images", TTargaGraphic::ClassInfo());
  RegisterFileFormat("tiff", "TIFF images", TTIFFGraphic::ClassInfo());
  RegisterFileFormat("tif", "TIFF images", TTIFFGraphic::ClassInfo());
  RegisterFileFormat("tga", "Truevision images", TTargaGraphic::ClassInfo());
  RegisterFileFormat("sgi", "SGI true color images", TSGIGraphic::ClassInfo());
  RegisterFileFormat("scr", "Word 5.x screen capture images", TPCXGraphic::ClassInfo());
  RegisterFileFormat("rpf", "SGI Wavefront images", TRLAGraphic::ClassInfo());
  RegisterFileFormat("rle", "Windows bitmap", TBitmap::ClassInfo());
  RegisterFileFormat("rla", "SGI Wavefront images", TRLAGraphic::ClassInfo());
  RegisterFileFormat("rgba", "SGI true color images", TSGIGraphic::ClassInfo());
  RegisterFileFormat("rgb", "SGI true color images", TSGIGraphic::ClassInfo());
  RegisterFileFormat("psd", "Photoshop images", TPSDGraphic::ClassInfo());
  RegisterFileFormat("ppm", "Portable pixel map images", TPPMGraphic::ClassInfo());
  RegisterFileFormat("pgm", "Portable grayscale images", TPPMGraphic::ClassInfo());
  RegisterFileFormat("pbm", "Portable b&w images", TPPMGraphic::ClassInfo());
  RegisterFileFormat("pic", "Autodesk images", TAutodeskGraphic::ClassInfo());
  RegisterFileFormat("pcx", "ZSoft PCX images", TPCXGraphic::ClassInfo());
  RegisterFileFormat("pdd", "Photoshop images", TPSDGraphic::ClassInfo());
  RegisterFileFormat("pcd", "Kodak Photo-CD images", TPCDGraphic::ClassInfo());
  RegisterFileFormat("pcc", "ZSoft PCC images", TPCXGraphic::ClassInfo());
  RegisterFileFormat("icb", "Truevision images", TTargaGraphic::ClassInfo());
  RegisterFileFormat("gif", "CompuServe images", TGIFGraphic::ClassInfo());
  RegisterFileFormat("dib", "Windows bitmap", TBitmap::ClassInfo());
  RegisterFileFormat("cut", "Dr. Halo images", TCUTGraphic::ClassInfo());
  RegisterFileFormat("cel", "Autodesk images", TAutodeskGraphic::ClassInfo());
  RegisterFileFormat("bw", "SGI black/white images", TSGIGraphic::ClassInfo());
}

}  // namespace kolbrix::formats
