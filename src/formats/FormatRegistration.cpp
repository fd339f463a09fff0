#include "formats/FormatRegistration.h"

#include <algorithm>
#include <string>
#include <vector>

#include "formats/avif/AvifFormat.h"
#include "formats/core/BmpFormat.h"
#include "formats/core/FileFormats.h"
#include "formats/gif/GifCodec.h"
#include "formats/gif/GifFormat.h"
#include "formats/heif/HeifFormat.h"
#include "formats/icon/IconFormat.h"
#include "formats/jpeg/JpegFormat.h"
#include "formats/jxl/JxlFormat.h"
#include "formats/pcx/PcxFormat.h"
#include "formats/pcx/PcxImage.h"
#include "formats/png/PngFormat.h"
#include "formats/raster/RasterFormats.h"
#include "formats/targa/TargaFormat.h"
#include "formats/tiff/TiffFormat.h"
#include "formats/webp/WebpFormat.h"

namespace kolbrix::formats {

namespace {

// Every format, in the order their classes register: the platform's icon and bitmap, the
// classes that write PCX, GIF, PNG and JPEG, the bitmap readers, then the formats of today.
// Adding a format is one row here.
std::span<const TFormatDescriptor* const> RegistrationOrder() {
  static const TFormatDescriptor* const kFormats[] = {
      &IconFormat(), &BmpFormat(),         &PcxFormat(),      &GifFormat(), &PngFormat(),
      &JpegFormat(), &TargaFormat(),       &TiffFormat(),     &SgiFormat(), &RlaFormat(),
      &PsdFormat(),  &PortableMapFormat(), &AutodeskFormat(), &PcdFormat(), &CutFormat(),
      &WebpFormat(), &AvifFormat(),        &HeifFormat(),     &JxlFormat(),
  };
  return kFormats;
}

// A format registers its extensions from the last to the first, so that the registry's filters,
// read from the last entry, list them in the format's order.
void RegisterExtensions(const TFormatDescriptor& format, bool firstRound) {
  for (auto entry = format.Extensions.rbegin(); entry != format.Extensions.rend(); ++entry)
    if (entry->FirstRound == firstRound)
      RegisterFileFormat(std::string(entry->Extension), std::string(entry->Description), format.GraphicClass());
}

// Two rounds over the table. The first registers the classes that write a format of their own
// under its first extension, and the extensions marked for it; the second every other
// extension. The last registration of an extension wins, so the readers of the second round
// open the files of the writing classes of the first.
void RegisterEveryFormat() {
  for (const TFormatDescriptor* format : RegistrationOrder()) {
    if (format->WriterClass)
      RegisterFileFormat(std::string(format->MainExtension()), std::string(format->WriterDescription),
                         format->WriterClass());
    RegisterExtensions(*format, true);
  }
  for (const TFormatDescriptor* format : RegistrationOrder()) RegisterExtensions(*format, false);
  RegisterClipboardFormat(RegisterClipboardFormatName(kPCXClipboardFormatName), TPCXImage::ClassInfo());
  RegisterClipboardFormat(CF_GIF(), TGIFImage::ClassInfo());
}

}  // namespace

void RegisterFileFormats() { [[maybe_unused]] static const bool registered = (RegisterEveryFormat(), true); }

std::span<const TFormatDescriptor* const> FileFormatDescriptors() {
  static const std::vector<const TFormatDescriptor*> formats = [] {
    std::vector<const TFormatDescriptor*> sorted(RegistrationOrder().begin(), RegistrationOrder().end());
    std::ranges::sort(sorted, {}, &TFormatDescriptor::MainExtension);
    return sorted;
  }();
  return formats;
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

const TFormatDescriptor* FindGraphicFormat(const TGraphicClass& graphicClass) {
  for (const TFormatDescriptor* format : FileFormatDescriptors())
    if (&format->GraphicClass() == &graphicClass || (format->WriterClass && &format->WriterClass() == &graphicClass))
      return format;
  return nullptr;
}

}  // namespace kolbrix::formats
