/*
 * Describes JPEG to the format layer: its two extensions, its quality setting, how its facts are
 * read and two ways of writing it. WriteJpeg takes a finished graphic through TJPEGImage, while
 * WriteJpegRows feeds rows straight to the encoder. Both look the quality up through kSettings[0],
 * so that entry has to remain the quality one.
 */
#include "formats/jpeg/JpegFormat.h"

#include "formats/core/SafeFileWriter.h"
#include "formats/core/Translation.h"
#include "formats/jpeg/JpegCodec.h"
#include "formats/jpeg/JpegFacts.h"
#include "formats/jpeg/JpegImage.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {
    {.Extension = "jpg",
     .Description = "Fichier image JPEG",
     .MimeType = "image/jpeg",
     .Written = true,
     .FirstRound = true},
    {.Extension = "jpeg",
     .Description = "Fichier image JPEG",
     .MimeType = "image/jpeg",
     .Written = true,
     .FirstRound = true},
};

constexpr TWriterSetting kSettings[] = {{"quality", 1, 100, 80, TrNoop("JPEG quality")}};

// A colour JPEG of the chosen quality.
void WriteJpeg(const TGraphic& image, const std::string& fileName, const TWriteOptions& options,
               const TWriteContext& context) {
  TJPEGImage jpeg;
  jpeg.Assign(image);
  // Set after Assign, which overwrites the quality and the grey flag with the source's own when
  // the source is a TJPEGImage.
  jpeg.SetCompressionQuality(options.Value(kSettings[0]));
  jpeg.SetGrayscale(false);
  jpeg.SaveToFile(fileName, context);
}

// The same file, its rows compressed as they are read.
void WriteJpegRows(TRowReader& rows, const std::string& fileName, const TWriteOptions& options, const TWriteContext&) {
  TSafeFileWriter writer(fileName);
  EncodeJpegRows(rows, {.Quality = options.Value(kSettings[0]), .Grey = false, .Progressive = false}, writer.Stream());
  // Reached only when the encoding has finished: an exception from EncodeJpegRows skips it.
  writer.Commit();
}

}  // namespace

const TFormatDescriptor& JpegFormat() {
  static const TFormatDescriptor format{
      .Name = "JPEG",
      .Extensions = kExtensions,
      .GraphicClass = TJPEGImage::ClassInfo,
      .ReadFacts = ReadJpegFacts,
      .Writer = WriteJpeg,
      .WriteRows = WriteJpegRows,
      .Settings = kSettings,
      .DialogCaption = " Images File Interchange Format (*.JPG)",
  };
  return format;
}

}  // namespace kolbrix::formats
