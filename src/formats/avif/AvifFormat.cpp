/*
 * Describes AVIF to the rest of the program: its extension, reader class, facts reader, writer and
 * settings. A write goes through the descriptor's Writer, which takes the user's values from the
 * options, hands them to a TAVIFGraphic and saves that.
 */
#include "formats/avif/AvifFormat.h"

#include "formats/avif/AvifGraphic.h"
#include "formats/core/Translation.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {
    {.Extension = "avif", .Description = "AVIF images", .MimeType = "image/avif", .Written = true}};

constexpr TAVIFWriteSettings kDefaults;
// WriteAvif looks these rows up by position, so reordering them means changing its indices too.
// The defaults come from TAVIFWriteSettings, which keeps the two in step.
constexpr TWriterSetting kSettings[] = {
    {"quality", 1, 100, kDefaults.Quality, TrNoop("AVIF quality")},
    {"avif-lossless", 0, 1, kDefaults.Lossless, TrNoop("AVIF: 1 keeps every pixel exactly, 0 is lossy at the quality")},
    {"avif-speed", 0, 10, kDefaults.Speed, TrNoop("AVIF speed, from the smallest file to the fastest")},
};

void WriteAvif(const TGraphic& image, const std::string& fileName, const TWriteOptions& options,
               const TWriteContext& context) {
  TAVIFGraphic avif;
  avif.Assign(image);
  avif.SetWriteSettings({.Quality = options.Value(kSettings[0]),
                         .Lossless = options.Value(kSettings[1]) != 0,
                         .Speed = options.Value(kSettings[2])});
  avif.SaveToFile(fileName, context);
}

}  // namespace

const TFormatDescriptor& AvifFormat() {
  // One static object, because callers such as ReadHeaderFacts compare descriptors by address.
  static const TFormatDescriptor format{
      .Name = "AVIF",
      .Extensions = kExtensions,
      .GraphicClass = TAVIFGraphic::ClassInfo,
      .ReadFacts = ReadAvifFacts,
      .Writer = WriteAvif,
      .Settings = kSettings,
      .DialogCaption = " Images AVIF (*.AVIF)",
      .Recent = true,
  };
  return format;
}

}  // namespace kolbrix::formats
