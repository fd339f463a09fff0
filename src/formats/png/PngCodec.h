#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/core/Graphic.h"
#include "formats/png/PngChunkOwner.h"
#include "formats/png/PngErrors.h"
#include "formats/png/PngFilters.h"

namespace kolbrix::formats {

class TBitmap;
class TChunk;
class TChunkIHDR;

constexpr int kMinIdatDataLimit = 65535;

// The eight bytes every PNG file starts with.
inline constexpr uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// A Portable Network Graphics image: the chunks of the file in their order, the first being the
// header that holds the decoded pixel planes.
class TPNGObject : public TGraphic, public TPngChunkOwner {
 public:
  // The zlib level a new object writes with, the one the program's saves use.
  static constexpr int kDefaultDeflateLevel = 7;

  TPNGObject();
  ~TPNGObject() override;

  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  void Assign(const TGraphic& source) override;
  bool AssignTo(TGraphic& dest) const override;
  void Draw(TCanvas& canvas, const TRect& rect) const override;
  bool GetEmpty() const override { return chunks_.empty(); }
  int GetHeight() const override;
  int GetWidth() const override;
  TPalette GetPalette() const override;
  void SetPalette(const TPalette& palette) override;
  bool GetTransparent() const override { return TransparencyMode() != ptNone; }
  void SetHeight(int height) override;
  void SetWidth(int width) override;
  void SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const override;
  // The colour of one pixel (0 outside the image) and its setting (ignored outside the image);
  // indexed images store the nearest entry of their palette.
  virtual TColor GetPixel(int x, int y) const;
  // From the file's eXIf chunk.
  int Orientation() const override;
  virtual void SetPixel(int x, int y, TColor color);

  // Removes every chunk: the object becomes empty.
  void Clear();

  const std::vector<std::unique_ptr<TChunk>>& Chunks() const { return chunks_; }
  // The header chunk, or none when the object is empty.
  TChunkIHDR* Header() const override;
  template <typename T>
  T* FindChunk() const {
    for (const auto& chunk : chunks_)
      if (auto* found = dynamic_cast<T*>(chunk.get())) return found;
    return nullptr;
  }
  // Appends a chunk made by the caller (the object becomes its owner).
  TChunk& AddChunk(std::unique_ptr<TChunk> chunk);

  TPNGTransparency TransparencyMode() const override;
  // How opaque drawing makes each pixel (255 opaque, 0 left out), as an 8-bit grey bitmap.
  void GetOpacity(TBitmap& opacity) const;
  // The key colour of a ptKeyColor image; clNone otherwise.
  TColor KeyColor() const;

  TFilters RowFilters() const { return rowFilters_; }
  void SetRowFilters(TFilters filters) { rowFilters_ = filters; }
  int DeflateLevel() const override { return deflateLevel_; }
  void SetDeflateLevel(int level) { deflateLevel_ = level; }
  TInterlaceMethod InterlaceKind() const override { return interlaceKind_; }
  void SetInterlaceKind(TInterlaceMethod kind) override { interlaceKind_ = kind; }
  int IdatDataLimit() const { return idatDataLimit_; }
  void SetIdatDataLimit(int limit) { idatDataLimit_ = limit < kMinIdatDataLimit ? kMinIdatDataLimit : limit; }
  // The most threads the image data are compressed on; 0: every processor the process may use.
  int Threads() const { return threads_; }
  void SetThreads(int threads) { threads_ = threads; }

  // The default before any read.
  const TReadContext& ReadContext() const override { return readContext_; }

  // File samples to screen values, and back for writing; identity until a gAMA chunk is read.
  const TGammaTable& GammaTable() const override { return gamma_; }
  const TGammaTable& InverseGammaTable() const override { return inverseGamma_; }
  // Fills both tables for a gAMA value (gamma × 100000); 0 leaves them unchanged.
  void SetGamma(uint32_t gamma) override;
  void ReadImageData(TStream& stream, uint32_t firstLength) override;
  void WriteImageData(TStream& stream) const override;

 protected:
  void ReadClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette& palette,
                           const TReadContext& context) override;
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream& stream, const TWriteContext& context) const override;

 private:
  // The colour plane's palette index of the key of a ptKeyColor image that is not RGB.
  size_t KeyIndex() const;
  void ResetGamma();
  // Converts the colours of an image described by an iCCP profile to sRGB.
  void ApplyColourProfile();
  void BuildFromBitmap(const TBitmap& bitmap, bool transparent, TColor transparentColor);
  TChunkIHDR& RequireHeader() const;

  std::vector<std::unique_ptr<TChunk>> chunks_;
  TFilters rowFilters_{TFilter::Sub};
  int deflateLevel_ = kDefaultDeflateLevel;
  TInterlaceMethod interlaceKind_ = imNone;
  int idatDataLimit_ = kMinIdatDataLimit;
  int threads_ = 0;
  TGammaTable gamma_;
  TGammaTable inverseGamma_;
  TReadContext readContext_;
};

}  // namespace kolbrix::formats
