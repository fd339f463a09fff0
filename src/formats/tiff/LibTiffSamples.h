#pragma once

#include "formats/tiff/TiffLibrary.h"

#include <string>

namespace kolbrix::formats {

class TBitmap;
class TInkConverter;

// A field of the page, or its default, or fallback when it has neither.
template <typename T>
T TiffField(TIFF* tiff, ttag_t tag, T fallback) {
  T value = fallback;
  return Tiff().TIFFGetFieldDefaulted(tiff, tag, &value) == 1 ? value : fallback;
}

// Pages whose samples libtiff decodes but will not turn into RGBA itself: samples of any size from
// 1 to 32 bits (10-, 12-, 14-, 24-bit ...), signed samples (shifted by half their range, so that the
// most negative value is black) and floating-point samples of 16, 32 or 64 bits (0 to 1, clamped),
// each brought to 8 bits, in grey, RGB or CMYK, in strips or tiles, interleaved or in separate
// planes, with or without an opacity sample.

// Whether the page's photometric interpretation and samples are ones ReadSamples reads; when
// not, why not, except where the photometric interpretation is what keeps the page out (reason
// then stays empty).
bool ReadsSamples(TIFF* tiff, std::string& reason);

// Whether the page holds 8-bit grey or RGB samples, interleaved and without opacity, which
// ReadSamples puts straight into the bitmap's rows, sooner than libtiff's RGBA interface would.
bool HasPlainSamples(TIFF* tiff);

// Decodes the page into bitmap, a 24-bit bitmap of the page's size, transparent pixels drawn onto
// white; CMYK inks through inks where it converts them. libtiffError holds the error libtiff
// reported, named in what is raised when decoding fails.
void ReadSamples(TIFF* tiff, const std::string& libtiffError, const TInkConverter& inks, TBitmap& bitmap);

}  // namespace kolbrix::formats
