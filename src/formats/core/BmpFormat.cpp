/*
 * Binds the BMP functions to one descriptor through which BMP files are read and written. A whole
 * image goes by way of a TBitmap, while rows stream straight from a reader into the file.
 */
#include "formats/core/BmpFormat.h"

#include "formats/core/Bitmap.h"
#include "formats/core/BmpCodec.h"
#include "formats/core/SafeFileWriter.h"

namespace kolbrix::formats {

namespace {

// The last entry does not set Written, as run-length files are only read.
constexpr TFormatExtension kExtensions[] = {
    {.Extension = "bmp", .Description = "Bitmaps", .MimeType = "image/bmp", .Written = true, .FirstRound = true},
    {"dib", "Windows bitmap", "image/bmp", true},
    {"rle", "Windows bitmap", "image/rle"},
};

void WriteBmp(const TGraphic& image, const std::string& fileName, const TWriteOptions&, const TWriteContext& context) {
  TBitmap bitmap;
  bitmap.Assign(image);
  bitmap.SaveToFile(fileName, context);
}

void WriteRowsAsBmp(TRowReader& rows, const std::string& fileName, const TWriteOptions&, const TWriteContext&) {
  TSafeFileWriter writer(fileName);
  WriteBmpRows(rows, writer.Stream());
  // Reached only if WriteBmpRows returns normally; an exception from it skips the commit.
  writer.Commit();
}

}  // namespace

const TFormatDescriptor& BmpFormat() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const TFormatDescriptor format{
      .Name = "BMP",
      .Extensions = kExtensions,
      .GraphicClass = TBitmap::ClassInfo,
      .ReadFacts = ReadBmpFacts,
      .OpenRows = OpenBmpRows,
      .Writer = WriteBmp,
      .WriteRows = WriteRowsAsBmp,
      .DialogCaption = " Images Bitmaps (*.BMP)",
  };
  return format;
}

}  // namespace kolbrix::formats
