/*
 * Describes WebP to the program's format list: its extension, reader class, facts function, writer
 * and user settings. When a save is asked for, the writer copies the image into a TWebPGraphic,
 * hands it the chosen options and lets it encode the file.
 */
#include "formats/webp/WebpFormat.h"

#include "formats/core/Translation.h"
#include "formats/webp/WebpGraphic.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {{"webp", "WebP images", "image/webp", true}};

// Takes the defaults from the settings struct itself, so the options offered here cannot drift
// from those of TWebPGraphic.
constexpr TWebPWriteSettings kDefaults;
// The order matters: WriteWebp picks its options by position in this array.
constexpr TWriterSetting kSettings[] = {
    {"quality", 1, 100, kDefaults.Quality, TrNoop("WebP quality")},
    {"webp-lossless", 0, 1, kDefaults.Lossless, TrNoop("WebP: 1 keeps every pixel exactly, 0 is lossy at the quality")},
    {"webp-effort", 0, 6, kDefaults.Effort, TrNoop("WebP effort, from the fastest to the smallest file")},
};

void WriteWebp(const TGraphic& image, const std::string& fileName, const TWriteOptions& options,
               const TWriteContext& context) {
  TWebPGraphic webp;
  webp.Assign(image);
  webp.SetWriteSettings({.Quality = options.Value(kSettings[0]),
                         .Lossless = options.Value(kSettings[1]) != 0,
                         .Effort = options.Value(kSettings[2])});
  webp.SaveToFile(fileName, context);
}

}  // namespace

const TFormatDescriptor& WebpFormat() {
  static const TFormatDescriptor format{
      .Name = "WebP",
      .Extensions = kExtensions,
      .GraphicClass = TWebPGraphic::ClassInfo,
      .ReadFacts = ReadWebpFacts,
      .Writer = WriteWebp,
      .Settings = kSettings,
      .DialogCaption = " Images WebP (*.WEBP)",
      .Recent = true,
  };
  return format;
}

}  // namespace kolbrix::formats
