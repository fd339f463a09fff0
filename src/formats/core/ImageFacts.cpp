/*
 * Refuses picture sizes that cannot be, maps a pixel format to its bits, and words a TImageFacts
 * as one line in which a part with nothing to tell is left out.
 */
#include "formats/core/ImageFacts.h"

#include <climits>

#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"

namespace kolbrix::formats {

// The 64-bit parameters let a side above INT_MAX be seen and refused here; narrowed to int first,
// 4294967295 would arrive as -1. Each side is checked alone, not their product.
void CheckFactsSize(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
    throw EInvalidGraphic(FormatText("Taille d'image incorrecte : %lld x %lld", static_cast<long long>(width),
                                     static_cast<long long>(height)));
}

int BitsOfPixelFormat(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: return 15;
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
  }
}

std::string DescribeImage(std::string_view formatName, const TImageFacts& facts) {
  std::string text = std::string(formatName) + " " + std::to_string(facts.Width) + "x" + std::to_string(facts.Height);
  if (facts.BitsPerPixel > 0)
    text += FormatText(
        TrPlural(", %d bit per pixel", ", %d bits per pixel", static_cast<unsigned long>(facts.BitsPerPixel)),
        facts.BitsPerPixel);
  if (facts.Frames > 1)
    text += FormatText(TrPlural(", %d frame", ", %d frames", static_cast<unsigned long>(facts.Frames)), facts.Frames);
  // A missing orientation counts as 1, so the dereference runs only when there is a value.
  if (facts.Orientation.value_or(1) > 1) text += FormatText(Tr(", EXIF orientation %d"), *facts.Orientation);
  if (facts.Profile.value_or(false)) text += Tr(", ICC profile");
  return text;
}

}  // namespace kolbrix::formats
