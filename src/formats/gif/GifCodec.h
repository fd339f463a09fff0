#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/core/Graphic.h"
#include "formats/gif/GifColorReduction.h"
#include "formats/gif/GifModel.h"

namespace kolbrix::formats {

class TBitmap;
class TCanvas;
class TGIFImage;
class TPicture;

// One frame: its extensions, image descriptor, local colour table and one index per pixel.
class TGIFSubImage : public TGIFItem, public TGIFFrameLink {
 public:
  explicit TGIFSubImage(TGIFImage* image);
  ~TGIFSubImage() override;
  TGIFImage* Image() const;
  TGIFImageLink* Owner() const override { return TGIFItem::Owner(); }
  std::string_view ClassName() const override { return "TGIFSubImage"; }
  // 89a when the local table is sorted or the frame has an extension.
  TGIFVersion Version() const override;
  void SaveToStream(TStream& stream) const override;
  // Reads the frame's extensions and then its image, from "!" or ",".
  void LoadFromStream(TStream& stream) override;

  // Builds the frame from a bitmap (reduced to a palette when it has more than 8 bits per
  // pixel), from any other graphic, from a picture's graphic or from another frame.
  void Assign(const TGraphic& source);
  void Assign(const TPicture& source);
  void Assign(const TGIFSubImage& source);
  // The frame as an 8-bit bitmap with its active colour table as palette.
  std::unique_ptr<TBitmap> ToBitmap() const;
  void Clear();

  bool Empty() const { return data_.empty() || width_ == 0 || height_ == 0; }
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int value);
  void SetTop(int value);
  // A new size gets a new pixel buffer of zeros and may widen the logical screen.
  void SetWidth(int value);
  void SetHeight(int value);
  void SetSize(int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  bool Interlaced() const { return packed_ & 0x40; }
  void SetInterlaced(bool value);
  // The descriptor's packed byte as it is written.
  uint8_t PreparedPacked() const;

  uint8_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint8_t index);
  const std::vector<uint8_t>& Data() const override { return data_; }
  std::vector<uint8_t>& Data() override { return data_; }

  TGIFLocalColorMap& ColorMap() { return colorMap_; }
  const TGIFLocalColorMap& ColorMap() const { return colorMap_; }
  // The local table when it has entries, else the global table when it has, else the local one.
  const TGIFColorMap& ActiveColorMap() const override;
  // The depth and entry count the pixel data are coded with.
  int BitsPerPixel() const;
  TGIFExtensionList& Extensions() { return extensions_; }
  const TGIFExtensionList& Extensions() const { return extensions_; }

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value) override { transparent_ = value; }
  TGIFGraphicControlExtension* GraphicControlExtension() const override { return graphicControl_; }
  void SetGraphicControlExtension(TGIFGraphicControlExtension* value) override { graphicControl_ = value; }

  // Every pixel whose mask pixel is not 0 becomes transparent (a new black entry and a graphic
  // control extension); nothing changes when the sorted table is empty or full.
  void ApplyTransparencyMask(const TBitmap& mask);
  // Paints the frame stretched into target, leaving out its transparent pixels when transparent
  // is set.
  void Draw(TCanvas& canvas, const TRect& target, bool transparent) const;

 private:
  void AssignBitmap(const TBitmap& source);
  void Import(const TBitmap& working);
  void ReadImage(TStream& stream);
  void RequireRoomFor(uint64_t pixelCount, size_t packedSize, int minimumCodeSize) const;
  void DecodeRows(const std::vector<uint8_t>& packed, int minimumCodeSize);

  uint16_t left_ = 0;
  uint16_t top_ = 0;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  uint8_t packed_ = 0;
  std::vector<uint8_t> data_;
  TGIFLocalColorMap colorMap_;
  TGIFExtensionList extensions_;
  bool transparent_ = false;
  TGIFGraphicControlExtension* graphicControl_ = nullptr;
};

class TGIFImageList : public TGIFList<TGIFSubImage> {
 public:
  using TGIFList::TGIFList;
  // Reads frames until the trailer, the end of the stream or an unknown block.
  void LoadFromStream(TStream& stream, TGIFImage& parent);
};

enum TGIFCompression { pkLZW, pkRLE };

// Options of drawing (none of them changes what is written).
enum TGIFDrawOption : uint32_t {
  goAsync = 1 << 0,
  goTransparent = 1 << 1,
  goAnimate = 1 << 2,
  goLoop = 1 << 3,
  goTile = 1 << 4,
  goDirectDraw = 1 << 5,
  goLoopContinously = 1 << 6,
  goValidateCanvas = 1 << 7,
  goClearOnLoop = 1 << 8,
  goDither = 1 << 9
};
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A GIF image as a tree of its blocks: header, frames, trailer. Writes GIF87a or GIF89a.
class TGIFImage : public TGraphic, public TGIFImageLink {
 public:
  TGIFImage();
  ~TGIFImage() override;

  static const TGraphicClass& ClassInfo();
  const TGraphicClass& ClassType() const override { return ClassInfo(); }

  // From another GIF image a copy; from anything else one frame built from it.
  void Assign(const TGraphic& source) override;
  void Assign(const TPicture& source);
  bool AssignTo(TGraphic& dest) const override;
  // Draws the first frame, scaled from the logical screen to rect.
  void Draw(TCanvas& canvas, const TRect& rect) const override;
  bool GetEmpty() const override { return images_.Count() == 0; }
  int GetHeight() const override { return header_.Height(); }
  int GetWidth() const override { return header_.Width(); }
  TPalette GetPalette() const override;
  void SetHeight(int height) override;
  void SetWidth(int width) override;
  void SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const override;

  // Appends a frame, or a frame built from a graphic or a picture; returns its index.
  int Add(std::unique_ptr<TGIFSubImage> frame);
  int Add(const TGraphic& source);
  int Add(const TPicture& source);
  void Clear();

  TGIFImageList& Images() { return images_; }
  const TGIFImageList& Images() const { return images_; }
  TGIFHeader& Header() { return header_; }
  const TGIFHeader& Header() const { return header_; }
  TGIFGlobalColorMap& GlobalColorMap() { return header_.ColorMap(); }
  const TGIFGlobalColorMap& GlobalColorMap() const { return header_.ColorMap(); }
  // The highest version of the frames; "Unsupported GIF version" without frames.
  TGIFVersion Version() const override;
  int BitsPerPixel() const override;
  void Warn(std::string_view sender, TGIFSeverity severity, const std::string& message) const override;
  std::vector<TGIFFrameLink*> FramesOnGlobalTable() const override;

  TPaletteReduction PaletteReduction() const { return paletteReduction_; }
  void SetPaletteReduction(TPaletteReduction value) { paletteReduction_ = value; }
  TDitherKind DitherKind() const { return ditherKind_; }
  void SetDitherKind(TDitherKind value) { ditherKind_ = value; }
  int PaletteBits() const { return paletteBits_; }
  void SetPaletteBits(int value) { paletteBits_ = value; }
  TGIFCompression Packing() const { return packing_; }
  void SetPacking(TGIFCompression value) { packing_ = value; }
  uint32_t PaintFlags() const { return paintFlags_; }
  void SetPaintFlags(uint32_t value) { paintFlags_ = value; }
  TThreadPriority PainterPriority() const { return painterPriority_; }
  void SetPainterPriority(TThreadPriority value) { painterPriority_ = value; }
  int AnimationPercent() const { return animationPercent_; }
  void SetAnimationPercent(int value) { animationPercent_ = value; }
  TColor BackdropColor() const { return backdropColor_; }
  void SetBackdropColor(TColor value) { backdropColor_ = value; }

  // The context of the last read (the default before any): the frames read keep to its limit.
  const TReadContext& ReadContext() const { return readContext_; }

  TGIFWarning WarningHandler;
  void ReportProgress(TProgressStage stage, int percentDone, const std::string& message) const;

 protected:
  void ReadClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette& palette,
                           const TReadContext& context) override;
  void ReadStream(TStream& stream, const TReadContext& context) override;
  void WriteStream(TStream& stream, const TWriteContext& context) const override;

 private:
  void AssignGif(const TGIFImage& source);
  TGIFImageList images_;
  TGIFHeader header_;
  TPaletteReduction paletteReduction_ = prCube216;
  TDitherKind ditherKind_ = dkNearest;
  int paletteBits_ = 8;
  TGIFCompression packing_ = pkLZW;
  uint32_t paintFlags_ = goAsync | goTransparent | goAnimate | goLoop;
  TThreadPriority painterPriority_ = tpNormal;
  int animationPercent_ = 100;
  TColor backdropColor_ = clNone;
  TReadContext readContext_;
};

// The clipboard format number of "GIF Image".
uint16_t CF_GIF();

}  // namespace kolbrix::formats
