#include "formats/png/PngFormat.h"

#include "formats/core/Bitmap.h"
#include "formats/core/Translation.h"
#include "formats/png/PngCodec.h"
#include "formats/png/PngDeflater.h"
#include "formats/png/PngFacts.h"
#include "formats/png/PngRows.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {{.Extension = "png",
                                             .Description = "Portable Network Graphics",
                                             .MimeType = "image/png",
                                             .Written = true,
                                             .FirstRound = true}};

constexpr TWriterSetting kSettings[] = {
    {"png-level", 0, 9, TPNGObject::kDefaultDeflateLevel, TrNoop("PNG deflate level, from none to the smallest file")},
    {"png-filter", 0, 5, 1,
     TrNoop("PNG row filter: 0 none, 1 Sub, 2 Up, 3 Average, 4 Paeth, 5 Up or Paeth, whichever repeats more in each "
            "row")}};

// The filters of a png-filter value: the filter of that type, or for 5 the pair that suits
// screens, where rows repeat the rows above and photographs lie beside flat windows.
TFilters RowFiltersOf(int value) {
  if (value == 5) return {TFilter::Up, TFilter::Paeth};
  return {static_cast<TFilter>(value)};
}

// The memory a write compresses in beside the picture's pixels, in segments of about a megabyte of
// filtered rows: for each thread its input, its segment deflated at two levels and the two
// compressors (libdeflate's near-optimal one takes some 5 MB), about 8 MB; and the deflated
// segments waiting their turn, half as many again as the threads.
uint64_t SegmentBufferBytes(const TBitmap& bitmap, int threads) {
  const uint64_t picture = uint64_t{static_cast<uint32_t>(bitmap.BytesPerScanLine())} * bitmap.Height();
  const uint64_t workers = static_cast<uint64_t>(DeflateThreads(threads, (picture >> 20) + 1));
  return (workers * 8 + workers / 2 + 1) << 20;
}

// The PNG image is built from a bitmap of the graphic.
void WritePng(const TGraphic& image, const std::string& fileName, const TWriteOptions& options,
              const TWriteContext& context) {
  TBitmap bitmap;
  bitmap.Assign(image);
  const TMemoryReservation segments = ReserveLargeBuffer(context.Budget, SegmentBufferBytes(bitmap, context.Threads));
  TPNGObject png;
  png.SetDeflateLevel(options.Value(kSettings[0]));
  png.SetRowFilters(RowFiltersOf(options.Value(kSettings[1])));
  png.SetThreads(context.Threads);
  png.Assign(bitmap);
  png.SaveToFile(fileName, context);
}

}  // namespace

const TWriterSetting& PngDeflateLevel() { return kSettings[0]; }

const TWriterSetting& PngRowFilter() { return kSettings[1]; }

const TFormatDescriptor& PngFormat() {
  static const TFormatDescriptor format{
      .Name = "PNG",
      .Extensions = kExtensions,
      .GraphicClass = TPNGObject::ClassInfo,
      .ReadFacts = ReadPngFacts,
      .OpenRows = OpenPngRows,
      .Writer = WritePng,
      .Settings = kSettings,
      .DialogCaption = " Images Portable Network Graphic (*.PNG)",
  };
  return format;
}

}  // namespace kolbrix::formats
