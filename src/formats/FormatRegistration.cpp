#include "formats/FormatRegistration.h"

#include <stdexcept>
#include <string>

#include "formats/core/BmpFormat.h"
#include "formats/core/FileFormats.h"
#include "formats/gif/GifCodec.h"
#include "formats/gif/GifFormat.h"
#include "formats/icon/IconFormat.h"
#include "formats/jpeg/JpegFormat.h"
#include "formats/pcx/PcxFormat.h"
#include "formats/pcx/PcxImage.h"
#include "formats/png/PngFormat.h"
#include "formats/raster/RasterFormats.h"
#include "formats/targa/TargaFormat.h"
#include "formats/tiff/TiffFormat.h"
#include "formats/webp/WebpFormat.h"

namespace kolbrix::formats {

namespace {

// One entry of the registry: an extension of a format with the class that opens it, or, with no
// extension, the format's writing class under its first extension.
struct TRegistration {
  const TFormatDescriptor& (*Format)();
  std::string_view Extension;
};

constexpr std::string_view kWritingClass;

// The one order of registration. The last registration of an extension wins, so the readers
// registered after the writers of the same extension open those files.
constexpr TRegistration kRegistrationOrder[] = {
    {IconFormat, "ico"},
    {BmpFormat, "bmp"},
    {PcxFormat, kWritingClass},
    {GifFormat, kWritingClass},
    {PngFormat, "png"},
    {JpegFormat, "jpeg"},
    {JpegFormat, "jpg"},
    {TargaFormat, "win"},
    {TargaFormat, "vst"},
    {TargaFormat, "vda"},
    {TiffFormat, "tiff"},
    {TiffFormat, "tif"},
    {TargaFormat, "tga"},
    {SgiFormat, "sgi"},
    {PcxFormat, "scr"},
    {RlaFormat, "rpf"},
    {BmpFormat, "rle"},
    {RlaFormat, "rla"},
    {SgiFormat, "rgba"},
    {SgiFormat, "rgb"},
    {PsdFormat, "psd"},
    {PortableMapFormat, "ppm"},
    {PortableMapFormat, "pgm"},
    {PortableMapFormat, "pbm"},
    {AutodeskFormat, "pic"},
    {PcxFormat, "pcx"},
    {PsdFormat, "pdd"},
    {PcdFormat, "pcd"},
    {PcxFormat, "pcc"},
    {TargaFormat, "icb"},
    {GifFormat, "gif"},
    {BmpFormat, "dib"},
    {CutFormat, "cut"},
    {AutodeskFormat, "cel"},
    {SgiFormat, "bw"},
    // Formats of today, after those of the program's first version.
    {WebpFormat, "webp"},
};

void Register(const TRegistration& registration) {
  const TFormatDescriptor& format = registration.Format();
  if (registration.Extension == kWritingClass) {
    RegisterFileFormat(std::string(format.MainExtension()), std::string(format.WriterDescription),
                       format.WriterClass());
    return;
  }
  const TFormatExtension* entry = format.FindExtension(registration.Extension);
  if (!entry)
    throw std::logic_error("no extension " + std::string(registration.Extension) + " in " + std::string(format.Name));
  RegisterFileFormat(std::string(entry->Extension), std::string(entry->Description), format.GraphicClass());
}

}  // namespace

void RegisterFileFormats() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (const TRegistration& registration : kRegistrationOrder) Register(registration);
  RegisterClipboardFormat(RegisterClipboardFormatName(kPCXClipboardFormatName), TPCXImage::ClassInfo());
  RegisterClipboardFormat(CF_GIF(), TGIFImage::ClassInfo());
}

std::span<const TFormatDescriptor* const> FileFormatDescriptors() {
  static const TFormatDescriptor* const kFormats[] = {
      &BmpFormat(),         &GifFormat(),      &JpegFormat(), &PcdFormat(),  &PcxFormat(), &PngFormat(),
      &PsdFormat(),         &TargaFormat(),    &TiffFormat(), &IconFormat(), &SgiFormat(), &RlaFormat(),
      &PortableMapFormat(), &AutodeskFormat(), &CutFormat(),  &WebpFormat(),
  };
  return kFormats;
}

const TFormatDescriptor* FindFileFormat(std::string_view extension) {
  for (const TFormatDescriptor* format : FileFormatDescriptors())
    if (format->FindExtension(extension)) return format;
  return nullptr;
}

const TFormatDescriptor* FindFormatWriter(std::string_view extension) {
  const TFormatDescriptor* format = FindFileFormat(extension);
  return format && format->Writes(extension) ? format : nullptr;
}

}  // namespace kolbrix::formats
