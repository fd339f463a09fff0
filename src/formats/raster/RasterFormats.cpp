/*
 * Describes the raster formats to the rest of the program, one descriptor for each, tying file
 * extensions and MIME types to the class that decodes the format and the function that reads its
 * facts. Each accessor builds its descriptor on the first call and returns a reference to that
 * same object afterwards, so callers may keep the reference until the program's static objects are
 * destroyed. The decoders are handed over as functions and nothing is read here.
 */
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

// Each entry is an extension without its dot, a description and a MIME type. All four lead to the
// same reader; only rgb has a MIME type of its own.
constexpr TFormatExtension kSgiExtensions[] = {
    {"sgi", "SGI true color images", "image/x-sgi"},
    {"rgba", "SGI true color images", "image/x-sgi"},
    {"rgb", "SGI true color images", "image/x-rgb"},
    {"bw", "SGI black/white images", "image/x-sgi"},
};
constexpr TFormatExtension kRlaExtensions[] = {{"rla", "SGI Wavefront images", "image/x-kolbrix-rla"},
                                               {"rpf", "SGI Wavefront images", "image/x-kolbrix-rla"}};
// The extension makes no difference to decoding: the reader goes by the signature and header.
constexpr TFormatExtension kPsdExtensions[] = {{"psd", "Photoshop images", "image/vnd.adobe.photoshop"},
                                               {"pdd", "Photoshop images", "image/vnd.adobe.photoshop"}};
constexpr TFormatExtension kPcdExtensions[] = {{"pcd", "Kodak Photo-CD images", "image/x-photo-cd"}};
constexpr TFormatExtension kCutExtensions[] = {{"cut", "Dr. Halo images", "image/x-kolbrix-cut"}};
constexpr TFormatExtension kAutodeskExtensions[] = {{"pic", "Autodesk images", "image/x-kolbrix-autodesk"},
                                                    {"cel", "Autodesk images", "image/x-kolbrix-autodesk"}};
// The three kinds keep separate descriptions and MIME types but share one reader and one
// descriptor.
constexpr TFormatExtension kPortableMapExtensions[] = {
    {"ppm", "Portable pixel map images", "image/x-portable-pixmap"},
    {"pgm", "Portable grayscale images", "image/x-portable-graymap"},
    {"pbm", "Portable b&w images", "image/x-portable-bitmap"},
};

}  // namespace

// ClassInfo is named without being called, so the class record is not built along with the
// descriptor.
const TFormatDescriptor& SgiFormat() {
  static const TFormatDescriptor format{
      .Name = "SGI", .Extensions = kSgiExtensions, .GraphicClass = TSGIGraphic::ClassInfo, .ReadFacts = ReadSgiFacts};
  return format;
}

const TFormatDescriptor& RlaFormat() {
  static const TFormatDescriptor format{
      .Name = "RLA", .Extensions = kRlaExtensions, .GraphicClass = TRLAGraphic::ClassInfo, .ReadFacts = ReadRlaFacts};
  return format;
}

// Designated initializers must follow the order in which the members are declared, so a field
// added here has to keep its place; DialogCaption comes after ReadFacts.
const TFormatDescriptor& PsdFormat() {
  static const TFormatDescriptor format{.Name = "Photoshop",
                                        .Extensions = kPsdExtensions,
                                        .GraphicClass = TPSDGraphic::ClassInfo,
                                        .ReadFacts = ReadPsdFacts,
                                        .DialogCaption = " Images Adobe Photoshop (*.PSD)"};
  return format;
}

const TFormatDescriptor& PcdFormat() {
  static const TFormatDescriptor format{.Name = "Photo CD",
                                        .Extensions = kPcdExtensions,
                                        .GraphicClass = TPCDGraphic::ClassInfo,
                                        .ReadFacts = ReadPcdFacts,
                                        .DialogCaption = " Images Kodak Photo CD (*.PCD)"};
  return format;
}

const TFormatDescriptor& CutFormat() {
  static const TFormatDescriptor format{
      .Name = "CUT", .Extensions = kCutExtensions, .GraphicClass = TCUTGraphic::ClassInfo, .ReadFacts = ReadCutFacts};
  return format;
}

const TFormatDescriptor& AutodeskFormat() {
  static const TFormatDescriptor format{.Name = "Autodesk",
                                        .Extensions = kAutodeskExtensions,
                                        .GraphicClass = TAutodeskGraphic::ClassInfo,
                                        .ReadFacts = ReadAutodeskFacts};
  return format;
}

// The one descriptor here that sets OpenRows, which gives access to the rows from the top without
// going through TPPMGraphic. The others leave that member at its default.
const TFormatDescriptor& PortableMapFormat() {
  static const TFormatDescriptor format{.Name = "Portable maps",
                                        .Extensions = kPortableMapExtensions,
                                        .GraphicClass = TPPMGraphic::ClassInfo,
                                        .ReadFacts = ReadPortableMapFacts,
                                        .OpenRows = OpenPortableMapRows};
  return format;
}

}  // namespace kolbrix::formats
