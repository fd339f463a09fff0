#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/png/PngChunkFrame.h"
#include "formats/png/PngChunkOwner.h"

namespace kolbrix::formats {

class TStream;

// Expands zlib data of a chunk (a zTXt text, an iCCP profile), refusing data that grow beyond
// limit bytes. False when the data cannot be inflated.
bool InflateText(const uint8_t* data, size_t size, size_t limit, std::string& text);

// Bits of one pixel in the file rows of a colour type and depth.
int PngBitsPerPixel(uint8_t colorType, uint8_t bitDepth);

// One chunk of a PNG file: its name, its data and the image it belongs to. A chunk whose name has
// no class of its own is a plain TChunk, kept and written back unchanged.
class TChunk {
 public:
  TChunk(TPngChunkOwner& owner, const TChunkName& name);
  virtual ~TChunk() = default;
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  // A new chunk of the class registered for name, a plain TChunk when there is none.
  static std::unique_ptr<TChunk> Create(TPngChunkOwner& owner, const TChunkName& name);
  // True for a name that some chunk class handles.
  static bool IsRegistered(const TChunkName& name);

  const TChunkName& Name() const { return name_; }
  std::string NameText() const { return {name_.begin(), name_.end()}; }
  const std::vector<uint8_t>& Data() const { return data_; }
  TPngChunkOwner& Owner() const { return owner_; }

  // Copies another chunk of the same class (EPngError otherwise).
  virtual void Assign(const TChunk& source);
  // Reads length data bytes and the CRC after them; false stops the reading of the file.
  virtual bool LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length);
  // Writes length, name, data and CRC; the data are rebuilt from the chunk's fields first.
  virtual void SaveToStream(TStream& stream) const;

 protected:
  // The data as the chunk would write them now.
  virtual std::vector<uint8_t> BuildData() const { return data_; }
  void WriteChunk(TStream& stream, const std::vector<uint8_t>& data) const;
  void RequireSameClass(const TChunk& source) const;

  TChunkName name_;
  std::vector<uint8_t> data_;

 private:
  TPngChunkOwner& owner_;
};

// The widest and tallest picture read, and so the widest and tallest written.
inline constexpr uint32_t kMostPngSide = 65535;

// The header: size and pixel layout of the image, and the planes the decoded pixels live in.
class TChunkIHDR : public TChunk {
 public:
  explicit TChunkIHDR(TPngChunkOwner& owner);

  uint32_t Width = 0;
  uint32_t Height = 0;
  uint8_t BitDepth = 0;
  uint8_t ColorType = 0;
  uint8_t CompressionMethod = 0;
  uint8_t FilterMethod = 0;
  uint8_t InterlaceMethod = 0;

  void Assign(const TChunk& source) override;
  bool LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) override;
  // Takes the fields from the chunk's 13 bytes of data, then raises unless they are ones this
  // unit decodes.
  void ReadFields(const uint8_t* data);
  void CheckHeaderFields() const;

  // Builds zero-filled planes for the fields; colour type and depth must be a supported pair.
  void PrepareImageData();
  // Keeps the top-left part of every plane; new alpha is opaque, new low bytes are 0.
  void Resize(uint32_t width, uint32_t height);

  // The colour plane: 1, 4, 8 or 24 bits per pixel, with a colour table below 24 bits.
  TBitmap& ColorPlane() { return colorPlane_; }
  const TBitmap& ColorPlane() const { return colorPlane_; }
  bool HasAlphaPlane() const { return ColorType == 4 || ColorType == 6; }
  bool HasLowBytePlane() const { return BitDepth == 16; }
  // Rows of the alpha plane (width bytes) and of the low-byte plane (laid out as the colour plane).
  uint8_t* AlphaRow(uint32_t y) { return alpha_.data() + static_cast<size_t>(y) * Width; }
  const uint8_t* AlphaRow(uint32_t y) const { return alpha_.data() + static_cast<size_t>(y) * Width; }
  uint8_t* LowByteRow(uint32_t y) { return lowBytes_.data() + static_cast<size_t>(y) * lowStride_; }
  const uint8_t* LowByteRow(uint32_t y) const { return lowBytes_.data() + static_cast<size_t>(y) * lowStride_; }
  int ColorPlaneBits() const;
  // Whether the pair is one this unit decodes.
  static bool IsSupported(uint8_t colorType, uint8_t bitDepth);

 protected:
  std::vector<uint8_t> BuildData() const override;

 private:
  TBitmap colorPlane_;
  std::vector<uint8_t> alpha_;
  std::vector<uint8_t> lowBytes_;
  size_t lowStride_ = 0;
};

class TChunkPLTE : public TChunk {
 public:
  explicit TChunkPLTE(TPngChunkOwner& owner);
  bool LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) override;
  void Assign(const TChunk& source) override;
  // Entries read from the file; 0 for a palette built from a bitmap, which then writes the whole
  // colour table.
  int Count() const { return count_; }
  void SetCount(int count) { count_ = count; }
  // One palette entry as shown on screen (EPngError beyond the palette).
  TPaletteEntry Item(int index) const;

 protected:
  std::vector<uint8_t> BuildData() const override;

 private:
  int count_ = 0;
};

// The image data; decoding happens while reading, encoding while writing.
class TChunkIDAT : public TChunk {
 public:
  explicit TChunkIDAT(TPngChunkOwner& owner);
  bool LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) override;
  void SaveToStream(TStream& stream) const override;
};

class TChunktRNS : public TChunk {
 public:
  explicit TChunktRNS(TPngChunkOwner& owner);
  bool LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) override;
  void Assign(const TChunk& source) override;

  // Alpha of each palette index (255 where the chunk says nothing); for grey and colour images the
  // chunk's bytes, which hold the key sample values.
  std::array<uint8_t, 256> AlphaTable{};
  // Whether the chunk defines a key colour rather than alpha values.
  bool BitTransparency() const;
  // Sets the data length, padding with opaque entries.
  void SetLength(size_t length);
  // The 16-bit key sample of channel 0 (grey, red), 1 (green) or 2 (blue).
  uint16_t KeySample(int channel) const;

 protected:
  std::vector<uint8_t> BuildData() const override;
};

class TChunkgAMA : public TChunk {
 public:
  explicit TChunkgAMA(TPngChunkOwner& owner);
  bool LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) override;
  void Assign(const TChunk& source) override;
  uint32_t Gamma = 0;

 protected:
  std::vector<uint8_t> BuildData() const override;
};

class TChunkpHYs : public TChunk {
 public:
  explicit TChunkpHYs(TPngChunkOwner& owner);
  bool LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) override;
  void Assign(const TChunk& source) override;
  uint32_t PPUnitX = 0;
  uint32_t PPUnitY = 0;
  uint8_t UnitType = 0;

 protected:
  std::vector<uint8_t> BuildData() const override;

 private:
  bool parsed_ = true;
};

class TChunktIME : public TChunk {
 public:
  explicit TChunktIME(TPngChunkOwner& owner);
  bool LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) override;
  void Assign(const TChunk& source) override;
  uint16_t Year = 0;
  uint8_t Month = 0;
  uint8_t Day = 0;
  uint8_t Hour = 0;
  uint8_t Minute = 0;
  uint8_t Second = 0;

 protected:
  std::vector<uint8_t> BuildData() const override;

 private:
  bool parsed_ = true;
};

class TChunktEXt : public TChunk {
 public:
  explicit TChunktEXt(TPngChunkOwner& owner);
  bool LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) override;
  void Assign(const TChunk& source) override;
  std::string Keyword;
  std::string Text;

 protected:
  TChunktEXt(TPngChunkOwner& owner, const TChunkName& name);
  std::vector<uint8_t> BuildData() const override;
  // Splits data at the first zero byte into the keyword and what follows.
  std::vector<uint8_t> SplitKeyword();
  bool parsed_ = true;
};

class TChunkzTXt : public TChunktEXt {
 public:
  explicit TChunkzTXt(TPngChunkOwner& owner);
  bool LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) override;
  void SaveToStream(TStream& stream) const override;

 protected:
  std::vector<uint8_t> BuildData() const override;
};

class TChunkIEND : public TChunk {
 public:
  explicit TChunkIEND(TPngChunkOwner& owner);
  bool LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) override;

 protected:
  std::vector<uint8_t> BuildData() const override { return {}; }
};

}  // namespace kolbrix::formats
