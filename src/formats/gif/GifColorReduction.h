#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/core/Graphic.h"

namespace kolbrix::formats {

class TBitmap;

// How a bitmap of more than 256 colours is reduced to a palette.
enum TPaletteReduction {
  prNone,          // no palette: the colours are imported one by one (at most 256)
  prSystem20,      // the twenty static system colours
  prHalftone,      // a fixed 256-colour halftone palette
  prSystemGray4,   // black, 128, 192 and white greys
  prMonochrome,    // black and white
  prGray256,       // 256 grey levels
  prCube216,       // the 6 x 6 x 6 colour cube
  prOctree,        // an octree palette of 2^PaletteBits colours
  prOctreeSystem,  // an octree palette of 236 colours between the twenty system colours
  prCustom         // a palette given by the caller
};

// How pixels are mapped to the palette; all but dkNearest diffuse the error, every one walks the
// rows serpentine (first row left to right).
enum TDitherKind { dkNearest, dkFloydSteinberg, dkStucki, dkSierra, dkJarvisJudiceNinke, dkStevensonArce, dkBurkes };

// Maps a colour to the index of a palette entry.
class TColorLookup {
 public:
  explicit TColorLookup(TPalette palette) : palette_(std::move(palette)) {}
  virtual ~TColorLookup() = default;
  virtual int Lookup(int red, int green, int blue) = 0;
  const TPalette& Palette() const { return palette_; }
  int Colors() const { return static_cast<int>(palette_.size()); }

 private:
  TPalette palette_;
};

// The nearest entry (sum of the channel differences, first entry on ties), cached per 15-bit
// cell of the colour space: every colour of a cell gets the entry found for the first of them,
// and an entry claims the cell of its own colour when no earlier entry did.
class TFastColorLookup : public TColorLookup {
 public:
  explicit TFastColorLookup(TPalette palette);
  int Lookup(int red, int green, int blue) override {
    int16_t& cell = cache_[Key(red, green, blue)];
    if (cell < 0) cell = static_cast<int16_t>(Nearest(red, green, blue));
    return cell;
  }

 private:
  static int Key(int red, int green, int blue) { return (red >> 3) | ((green >> 3) << 5) | ((blue >> 3) << 10); }
  int Nearest(int red, int green, int blue) const;
  std::vector<int16_t> cache_;
};

// Black or white by luminance.
class TMonochromeLookup : public TColorLookup {
 public:
  TMonochromeLookup();
  int Lookup(int red, int green, int blue) override { return 77 * red + 150 * green + 29 * blue >= 32513 ? 1 : 0; }
};

// One of 256 grey levels by luminance.
class TGrayScaleLookup : public TColorLookup {
 public:
  TGrayScaleLookup();
  int Lookup(int red, int green, int blue) override { return (77 * red + 150 * green + 29 * blue) >> 8; }
};

// The 6 x 6 x 6 cube with levels 0, 51, ..., 255.
class TNetscapeColorLookup : public TColorLookup {
 public:
  TNetscapeColorLookup();
  int Lookup(int red, int green, int blue) override {
    return (red + 3) / 51 * 36 + (green + 3) / 51 * 6 + (blue + 3) / 51;
  }
};

// Walks the rows of a picture serpentine and maps each pixel to a palette index; this base maps
// to the nearest entry without diffusing anything.
class TDitherEngine {
 public:
  TDitherEngine(int width, TColorLookup& lookup) : width_(width), lookup_(lookup) {}
  virtual ~TDitherEngine() = default;
  // The index for the pixel at Column(); moves on to the next pixel of the row.
  virtual int Dither(int red, int green, int blue);
  // Turns to the next row, scanned the other way.
  virtual void NextLine();
  int Column() const { return column_; }
  int Direction() const { return direction_; }
  int Width() const { return width_; }

 protected:
  TColorLookup& Lookup() { return lookup_; }
  void Advance() { column_ += direction_; }

 private:
  int width_;
  TColorLookup& lookup_;
  int direction_ = 1;
  int column_ = 0;
};

// One weight of an error diffusion kernel: dx is counted in the scan direction, dy rows down.
struct TDitherWeight {
  int Dx;
  int Dy;
  int Weight;
};

// Error diffusion: the error of each pixel and channel, multiplied by the weights, is carried
// to the pixels ahead; a pixel takes (carried sum + divisor / 2) div divisor, div truncating.
class TErrorDiffusionDitherer : public TDitherEngine {
 public:
  TErrorDiffusionDitherer(int width, TColorLookup& lookup, std::vector<TDitherWeight> kernel, int divisor);
  int Dither(int red, int green, int blue) override;
  void NextLine() override;

 private:
  int* ErrorCell(int row, int x) { return &errors_[(static_cast<size_t>(row) * stride_ + x + reach_) * 3]; }
  std::vector<TDitherWeight> kernel_;
  int divisor_;
  int reach_ = 0;
  int rows_ = 1;
  size_t stride_ = 0;
  std::vector<int> errors_;
};

class TFloydSteinbergDitherer : public TErrorDiffusionDitherer {
 public:
  TFloydSteinbergDitherer(int width, TColorLookup& lookup);
};

// The kernels that reach two pixels to each side and two rows down.
class T5by3Ditherer : public TErrorDiffusionDitherer {
 protected:
  using TErrorDiffusionDitherer::TErrorDiffusionDitherer;
};

class TStuckiDitherer : public T5by3Ditherer {
 public:
  TStuckiDitherer(int width, TColorLookup& lookup);
};

class TSierraDitherer : public T5by3Ditherer {
 public:
  TSierraDitherer(int width, TColorLookup& lookup);
};

class TJaJuNiDitherer : public T5by3Ditherer {
 public:
  TJaJuNiDitherer(int width, TColorLookup& lookup);
};

class TSteveArcheDitherer : public TErrorDiffusionDitherer {
 public:
  TSteveArcheDitherer(int width, TColorLookup& lookup);
};

class TBurkesDitherer : public TErrorDiffusionDitherer {
 public:
  TBurkesDitherer(int width, TColorLookup& lookup);
};

// The ditherer of a kind, or none for an unknown kind.
std::unique_ptr<TDitherEngine> CreateDitherer(TDitherKind kind, int width, TColorLookup& lookup);

// An octree palette of the bitmap's colours (24 bits per pixel). With reserveSystemColors the
// palette has 256 entries: the first and last ten are the system colours, the 236 between them
// come from the octree. Entries the octree cannot fill are black.
TPalette BuildOctreePalette(const TBitmap& bitmap, int colors, int colorBits, bool reserveSystemColors);

// A new 8-bit bitmap of palette indices with the method's palette (256 entries, black beyond the
// method's own); prNone gives a 24-bit copy. An unknown method or ditherer, or a palette without
// colours, gives an empty bitmap.
std::unique_ptr<TBitmap> ReduceToPalette(const TBitmap& bitmap, TPaletteReduction method, TDitherKind ditherer,
                                         const TPalette* customPalette, int paletteBits);

}  // namespace kolbrix::formats
