#pragma once

#include <array>
#include <cstdint>

#include "formats/core/ReadContext.h"

namespace kolbrix::formats {

class TChunkIHDR;
class TStream;

enum TInterlaceMethod { imNone, imAdam7 };

// How the image is transparent: not at all, through one key colour whose pixels are left out, or
// through an alpha value per pixel.
enum TPNGTransparency { ptNone, ptKeyColor, ptBlended };

using TGammaTable = std::array<uint8_t, 256>;

// What a chunk asks of the image it belongs to: the chunks sit below the image, which reaches
// them as its parts, and they reach it only through this.
class TPngChunkOwner {
 public:
  // The header chunk, or none when the image is empty.
  virtual TChunkIHDR* Header() const = 0;
  virtual TInterlaceMethod InterlaceKind() const = 0;
  virtual void SetInterlaceKind(TInterlaceMethod kind) = 0;
  virtual TPNGTransparency TransparencyMode() const = 0;
  virtual int DeflateLevel() const = 0;
  // The context of the last read: its limits hold for the planes and texts the chunks make.
  virtual const TReadContext& ReadContext() const = 0;
  // File samples to screen values, and back for writing.
  virtual const TGammaTable& GammaTable() const = 0;
  virtual const TGammaTable& InverseGammaTable() const = 0;
  virtual void SetGamma(uint32_t gamma) = 0;
  // Decodes the image data, which start in an IDAT chunk of firstLength bytes, into the header's
  // planes; writes the planes as IDAT chunks.
  virtual void ReadImageData(TStream& stream, uint32_t firstLength) = 0;
  virtual void WriteImageData(TStream& stream) const = 0;

 protected:
  ~TPngChunkOwner() = default;
};

}  // namespace kolbrix::formats
