#include "formats/gif/GifFormat.h"

#include "formats/core/Bitmap.h"
#include "formats/core/Translation.h"
#include "formats/gif/GifCodec.h"
#include "formats/gif/GifReader.h"

namespace kolbrix::formats {

namespace {

constexpr TFormatExtension kExtensions[] = {{"gif", "CompuServe images", "image/gif", true}};

enum TSetting { kReduction, kDither };
// A custom palette is left out: it needs colours that a setting cannot give.
constexpr TWriterSetting kSettings[] = {
    {"gif-reduction", prNone, prOctreeSystem, prOctreeSystem,
     TrNoop("GIF palette: 0 own colours, 1 system, 2 halftone, 3 four greys, 4 black and white, 5 greys, 6 cube, "
            "7 octree, 8 octree and system")},
    {"gif-dither", dkNearest, dkBurkes, dkFloydSteinberg,
     TrNoop("GIF dithering: 0 none, 1 Floyd-Steinberg, 2 Stucki, 3 Sierra, 4 Jarvis-Judice-Ninke, 5 Stevenson-Arce, "
            "6 Burkes")},
};

// The memory a write builds the frame in beside the picture's pixels: an index a pixel, and for a
// picture of more than 8 bits the 24-bit copy its colours are reduced from.
uint64_t FrameBufferBytes(const TGraphic& image) {
  const auto* bitmap = dynamic_cast<const TBitmap*>(&image);
  const uint64_t pixels = uint64_t{static_cast<uint32_t>(image.Width())} * static_cast<uint32_t>(image.Height());
  return bitmap && IsIndexed(bitmap->PixelFormat()) ? pixels : 4 * pixels;
}

void WriteGif(const TGraphic& image, const std::string& fileName, const TWriteOptions& options,
              const TWriteContext& context) {
  const TMemoryReservation frame = ReserveLargeBuffer(context.Budget, FrameBufferBytes(image));
  TGIFImage gif;
  gif.SetPaletteReduction(static_cast<TPaletteReduction>(options.Value(kSettings[kReduction])));
  gif.SetDitherKind(static_cast<TDitherKind>(options.Value(kSettings[kDither])));
  gif.Assign(image);
  gif.SaveToFile(fileName, context);
}

}  // namespace

const TFormatDescriptor& GifFormat() {
  static const TFormatDescriptor format{
      .Name = "GIF",
      .Extensions = kExtensions,
      .GraphicClass = TGIFGraphic::ClassInfo,
      .ReadFacts = ReadGifFacts,
      .Writer = WriteGif,
      .Settings = kSettings,
      .WriterClass = TGIFImage::ClassInfo,
      .WriterDescription = "GIF Image",
      .DialogCaption = " Images Compuserve Graphical (*.GIF)",
  };
  return format;
}

}  // namespace kolbrix::formats
