/*
 * Describes PCX to the program. Reading and writing use different classes: files open as
 * TPCXGraphic, while WritePcx goes through TPCXImage.
 */
#include "formats/pcx/PcxFormat.h"

#include "formats/pcx/PcxImage.h"
#include "formats/pcx/PcxReader.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {
    {"pcx", "ZSoft PCX images", "image/vnd.zbrush.pcx", true},
    {"pcc", "ZSoft PCC images", "image/vnd.zbrush.pcx"},
    {"scr", "Word 5.x screen capture images"},  // to the desktop, screen savers
};

// Works on a copy, so image stays as it is. TPCXImage takes a bitmap over directly and draws any
// other graphic onto white before it is encoded.
void WritePcx(const TGraphic& image, const std::string& fileName, const TWriteOptions&, const TWriteContext& context) {
  TPCXImage pcx;
  pcx.Assign(image);
  pcx.SaveToFile(fileName, context);
}

}  // namespace

const TFormatDescriptor& PcxFormat() {
  static const TFormatDescriptor format{
      .Name = "PCX",
      .Extensions = kExtensions,
      .GraphicClass = TPCXGraphic::ClassInfo,
      .ReadFacts = ReadPcxFacts,
      .Writer = WritePcx,
      .WriterClass = TPCXImage::ClassInfo,
      .WriterDescription = "PCX V3.0+ image",
      .DialogCaption = " Images Paintbrush (*.PCX)",
  };
  return format;
}

}  // namespace kolbrix::formats
