#include "formats/raster/RasterFormats.h"

#include "formats/raster/AutodeskReader.h"
#include "formats/raster/CutReader.h"
#include "formats/raster/PcdReader.h"
#include "formats/raster/PortableMapReader.h"
#include "formats/raster/PsdReader.h"
#include "formats/raster/RlaReader.h"
#include "formats/raster/SgiReader.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kSgiExtensions[] = {
    {"sgi", "SGI true color images"},
    {"rgba", "SGI true color images"},
    {"rgb", "SGI true color images"},
    {"bw", "SGI black/white images"},
};
constexpr TFormatExtension kRlaExtensions[] = {{"rla", "SGI Wavefront images"}, {"rpf", "SGI Wavefront images"}};
constexpr TFormatExtension kPsdExtensions[] = {{"psd", "Photoshop images"}, {"pdd", "Photoshop images"}};
constexpr TFormatExtension kPcdExtensions[] = {{"pcd", "Kodak Photo-CD images"}};
constexpr TFormatExtension kCutExtensions[] = {{"cut", "Dr. Halo images"}};
constexpr TFormatExtension kAutodeskExtensions[] = {{"pic", "Autodesk images"}, {"cel", "Autodesk images"}};
constexpr TFormatExtension kPortableMapExtensions[] = {
    {"ppm", "Portable pixel map images"},
    {"pgm", "Portable grayscale images"},
    {"pbm", "Portable b&w images"},
};

}  // namespace

const TFormatDescriptor& SgiFormat() {
  static const TFormatDescriptor format{
      .Name = "SGI", .Extensions = kSgiExtensions, .GraphicClass = TSGIGraphic::ClassInfo};
  return format;
}

const TFormatDescriptor& RlaFormat() {
  static const TFormatDescriptor format{
      .Name = "RLA", .Extensions = kRlaExtensions, .GraphicClass = TRLAGraphic::ClassInfo};
  return format;
}

const TFormatDescriptor& PsdFormat() {
  static const TFormatDescriptor format{.Name = "Photoshop",
                                        .Extensions = kPsdExtensions,
                                        .GraphicClass = TPSDGraphic::ClassInfo,
                                        .DialogCaption = " Images Adobe Photoshop (*.PSD)"};
  return format;
}

const TFormatDescriptor& PcdFormat() {
  static const TFormatDescriptor format{.Name = "Photo CD",
                                        .Extensions = kPcdExtensions,
                                        .GraphicClass = TPCDGraphic::ClassInfo,
                                        .DialogCaption = " Images Kodak Photo CD (*.PCD)"};
  return format;
}

const TFormatDescriptor& CutFormat() {
  static const TFormatDescriptor format{
      .Name = "CUT", .Extensions = kCutExtensions, .GraphicClass = TCUTGraphic::ClassInfo};
  return format;
}

const TFormatDescriptor& AutodeskFormat() {
  static const TFormatDescriptor format{
      .Name = "Autodesk", .Extensions = kAutodeskExtensions, .GraphicClass = TAutodeskGraphic::ClassInfo};
  return format;
}

const TFormatDescriptor& PortableMapFormat() {
  static const TFormatDescriptor format{
      .Name = "Portable maps", .Extensions = kPortableMapExtensions, .GraphicClass = TPPMGraphic::ClassInfo};
  return format;
}

}  // namespace kolbrix::formats
