#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/core/Graphic.h"
#include "formats/gif/GifBlocks.h"
#include "formats/gif/GifErrors.h"

namespace kolbrix::formats {

class TGIFColorMap;
class TGIFFrameLink;
class TGIFGraphicControlExtension;
class TStream;

enum TGIFSeverity { gsInfo, gsWarning, gsError };
// Receives the warnings of an image: the class of the object that warns, the severity, the text.
using TGIFWarning = std::function<void(std::string_view sender, TGIFSeverity severity, const std::string& message)>;

enum TGIFVersion { gvUnknown, gv87a, gv89a };

// The image as the blocks that belong to it reach it. The image and its frames own their blocks
// and sit above them: the blocks reach them only through this link and the frame's.
class TGIFImageLink {
 public:
  // The largest depth of the global and the local tables.
  virtual int BitsPerPixel() const = 0;
  // The highest version of the frames.
  virtual TGIFVersion Version() const = 0;
  // Passes a warning to the image's WarningHandler, if it has one.
  virtual void Warn(std::string_view sender, TGIFSeverity severity, const std::string& message) const = 0;
  // The frames without a colour table of their own, which use the global one.
  virtual std::vector<TGIFFrameLink*> FramesOnGlobalTable() const = 0;

 protected:
  ~TGIFImageLink() = default;
};

// A frame as its extensions and its local colour table reach it.
class TGIFFrameLink {
 public:
  virtual TGIFImageLink* Owner() const = 0;
  // One colour index per pixel.
  virtual const std::vector<uint8_t>& Data() const = 0;
  virtual std::vector<uint8_t>& Data() = 0;
  virtual TGIFGraphicControlExtension* GraphicControlExtension() const = 0;
  virtual void SetGraphicControlExtension(TGIFGraphicControlExtension* value) = 0;
  virtual void SetTransparent(bool value) = 0;
  virtual const TGIFColorMap& ActiveColorMap() const = 0;

 protected:
  ~TGIFFrameLink() = default;
};

// Passes a warning to the image, if there is one.
void GifWarning(const TGIFImageLink* image, std::string_view sender, TGIFSeverity severity, const std::string& message);

// A colour table of up to 256 entries, in file order.
class TGIFColorMap {
 public:
  static constexpr int kMaxColors = 256;
  explicit TGIFColorMap(TGIFImageLink* image) : image_(image) {}
  virtual ~TGIFColorMap() = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  int Count() const { return static_cast<int>(colors_.size()); }
  // Grows to 16 entries, then by 32, never beyond 256.
  int Capacity() const { return capacity_; }
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value) { sorted_ = value; }
  // 0 for an empty table, else the smallest n >= 1 with 2^n >= Count.
  int BitsPerPixel() const;
  const std::vector<TGIFColor>& Entries() const { return colors_; }

  void Clear();
  int Add(TGIFColor color);
  // The index of an equal entry, or of the colour appended.
  int AddUnique(TGIFColor color);
  void Delete(int index);
  TGIFColor Color(int index) const;
  void SetColor(int index, TGIFColor color);
  TColor Colors(int index) const;
  void Assign(const TGIFColorMap& source);
  void ImportPalette(const TPalette& palette);
  TPalette ExportPalette() const;

  // Count x 3 bytes and black entries up to 2^BitsPerPixel.
  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream, int count);

  virtual void Warning(TGIFSeverity severity, const std::string& message) const;
  // The number of pixels of each entry among the pixels that use this table.
  virtual std::vector<uint64_t> Histogram() const = 0;
  // Gives every pixel (and transparent index) that uses this table its new index map[old].
  virtual void MapImages(const std::vector<int>& map) = 0;
  // Sorts the entries by decreasing use and drops those no pixel uses.
  virtual void SortByUsage();

 private:
  void Grow();
  TGIFImageLink* image_;
  std::vector<TGIFColor> colors_;
  int capacity_ = 0;
  bool sorted_ = false;
};

// The table of the logical screen, used by frames without a table of their own.
class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFImageLink* image) : TGIFColorMap(image), owner_(image) {}
  std::vector<uint64_t> Histogram() const override;
  void MapImages(const std::vector<int>& map) override;

 private:
  TGIFImageLink* owner_;
};

class TGIFLocalColorMap : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFFrameLink& frame);
  std::vector<uint64_t> Histogram() const override;
  void MapImages(const std::vector<int>& map) override;

 private:
  TGIFFrameLink& frame_;
};

// A block of a GIF file: header, frame, extension or trailer.
class TGIFItem {
 public:
  explicit TGIFItem(TGIFImageLink* image) : image_(image) {}
  virtual ~TGIFItem() = default;
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  // The image the block belongs to.
  virtual TGIFImageLink* Owner() const { return image_; }
  virtual std::string_view ClassName() const = 0;
  virtual TGIFVersion Version() const { return gv87a; }
  virtual void Warning(TGIFSeverity severity, const std::string& message) const;
  virtual void SaveToStream(TStream& stream) const = 0;
  virtual void LoadFromStream(TStream& stream) = 0;
  void SaveToFile(const std::string& fileName) const;
  void LoadFromFile(const std::string& fileName);

 private:
  TGIFImageLink* image_;
};

// An ordered list that owns its items.
template <typename TItem>
class TGIFList {
 public:
  explicit TGIFList(TGIFImageLink* image) : image_(image) {}
  int Count() const { return static_cast<int>(items_.size()); }
  TItem& operator[](int index) const { return *items_.at(static_cast<size_t>(index)); }
  TItem& Last() const { return *items_.back(); }
  int Add(std::unique_ptr<TItem> item) {
    items_.push_back(std::move(item));
    return Count() - 1;
  }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  void Clear() { items_.clear(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  void Warning(TGIFSeverity severity, const std::string& message) const {
    GifWarning(image_, "TGIFList", severity, message);
  }
  void SaveToStream(TStream& stream) const {
    for (const auto& item : items_) item->SaveToStream(stream);
  }

 protected:
  TGIFImageLink* image_;
  std::vector<std::unique_ptr<TItem>> items_;
};

// The signature, the logical screen descriptor and the global colour table.
class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImageLink* image) : TGIFItem(image), colorMap_(image) {}
  std::string_view ClassName() const override { return "TGIFHeader"; }
  // Signature, version of the image, descriptor with its packed byte recomputed, global table.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void Clear();

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetWidth(int value) { width_ = static_cast<uint16_t>(value); }
  void SetHeight(int value) { height_ = static_cast<uint16_t>(value); }
  uint8_t Packed() const { return packed_; }
  uint8_t BackgroundColorIndex() const { return background_; }
  void SetBackgroundColorIndex(uint8_t value) { background_ = value; }
  uint8_t AspectRatio() const { return aspect_; }
  void SetAspectRatio(uint8_t value) { aspect_ = value; }
  TGIFGlobalColorMap& ColorMap() { return colorMap_; }
  const TGIFGlobalColorMap& ColorMap() const { return colorMap_; }
  // The packed byte as it is written.
  uint8_t PreparedPacked() const;
  void Assign(const TGIFHeader& source);

 private:
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  uint8_t packed_ = 0;
  uint8_t background_ = 0;
  uint8_t aspect_ = 0;
  TGIFGlobalColorMap colorMap_;
};

class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  std::string_view ClassName() const override { return "TGIFTrailer"; }
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
};

// An extension block of a frame: introducer "!", label, body.
class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFFrameLink& frame);
  TGIFVersion Version() const override { return gv89a; }
  virtual uint8_t ExtensionType() const = 0;
  TGIFFrameLink& SubImage() const { return frame_; }
  // Writes introducer, label and body.
  void SaveToStream(TStream& stream) const override;
  // Reads the body; the introducer and the label are already read.
  void LoadFromStream(TStream& stream) override { LoadBody(stream); }
  // A copy of this extension for another frame.
  std::unique_ptr<TGIFExtension> Clone(TGIFFrameLink& frame) const;

 protected:
  virtual void SaveBody(TStream& stream) const = 0;
  virtual void LoadBody(TStream& stream) = 0;

 private:
  TGIFFrameLink& frame_;
};

enum TDisposalMethod { dmNone, dmNoDisposal, dmBackground, dmPrevious };

class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  static constexpr uint8_t kLabel = 0xF9;
  // Becomes the frame's graphic control extension when the frame has none yet.
  explicit TGIFGraphicControlExtension(TGIFFrameLink& frame);
  ~TGIFGraphicControlExtension() override;
  std::string_view ClassName() const override { return "TGIFGraphicControlExtension"; }
  uint8_t ExtensionType() const override { return kLabel; }

  bool Transparent() const { return packed_ & 0x01; }
  void SetTransparent(bool value);
  bool UserInput() const { return packed_ & 0x02; }
  void SetUserInput(bool value);
  TDisposalMethod Disposal() const { return static_cast<TDisposalMethod>((packed_ >> 2) & 7); }
  void SetDisposal(TDisposalMethod value);
  int Delay() const { return delay_; }
  void SetDelay(int value) { delay_ = static_cast<uint16_t>(value); }
  int TransparentColorIndex() const { return transparentIndex_; }
  // An index outside the frame's active table is replaced by 0, with a warning.
  void SetTransparentColorIndex(int index);
  TColor TransparentColor() const;

 protected:
  void SaveBody(TStream& stream) const override;
  void LoadBody(TStream& stream) override;

 private:
  uint8_t blockSize_ = 4;
  uint8_t packed_ = 0;
  uint16_t delay_ = 0;
  uint8_t transparentIndex_ = 0;
};

// Text held as lines, each written as one or more data sub-blocks.
using TGIFText = std::vector<std::string>;

class TGIFTextExtension : public TGIFExtension {
 public:
  static constexpr uint8_t kLabel = 0x01;
  using TGIFExtension::TGIFExtension;
  std::string_view ClassName() const override { return "TGIFTextExtension"; }
  uint8_t ExtensionType() const override { return kLabel; }

  TGIFText Text;
  uint16_t Left = 0, Top = 0, GridWidth = 0, GridHeight = 0;
  uint8_t CellWidth = 0, CellHeight = 0, ForegroundColorIndex = 0, BackgroundColorIndex = 0;

 protected:
  void SaveBody(TStream& stream) const override;
  void LoadBody(TStream& stream) override;
};

class TGIFCommentExtension : public TGIFExtension {
 public:
  static constexpr uint8_t kLabel = 0xFE;
  using TGIFExtension::TGIFExtension;
  std::string_view ClassName() const override { return "TGIFCommentExtension"; }
  uint8_t ExtensionType() const override { return kLabel; }

  TGIFText Text;

 protected:
  void SaveBody(TStream& stream) const override;
  void LoadBody(TStream& stream) override;
};

class TGIFApplicationExtension : public TGIFExtension {
 public:
  static constexpr uint8_t kLabel = 0xFF;
  using TGIFExtension::TGIFExtension;
  uint8_t ExtensionType() const override { return kLabel; }
  // 8 bytes of name and 3 bytes of authentication code.
  std::string Identifier() const { return {identifier_.begin(), identifier_.end()}; }
  void SetIdentifier(std::string_view value);

 protected:
  void SaveBody(TStream& stream) const final;
  void LoadBody(TStream& stream) final;
  virtual void SaveData(TStream& stream) const = 0;
  virtual void LoadData(TStream& stream) = 0;

 private:
  uint8_t blockSize_ = 11;
  std::array<uint8_t, 11> identifier_{};
};

// The loop extension of animations ("NETSCAPE2.0").
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  explicit TGIFAppExtNSLoop(TGIFFrameLink& frame);
  std::string_view ClassName() const override { return "TGIFAppExtNSLoop"; }
  int Loops = 0;  // 0 loops forever
  uint32_t BufferSize = 0;

 protected:
  void SaveData(TStream& stream) const override;
  void LoadData(TStream& stream) override;
};

struct TGIFBlock {
  std::vector<uint8_t> Data;
};

// An application extension of any other identifier, held verbatim.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  using TGIFApplicationExtension::TGIFApplicationExtension;
  std::string_view ClassName() const override { return "TGIFUnknownAppExtension"; }
  std::vector<TGIFBlock> Blocks;

 protected:
  void SaveData(TStream& stream) const override;
  void LoadData(TStream& stream) override;
};

// Makes the extension for a body; the stream is at the first byte after the label, and the
// extension reads its body itself.
using TGIFExtensionFactory = std::unique_ptr<TGIFExtension> (*)(TGIFFrameLink& frame, TStream& body);
// Labels to extension classes, and application identifiers to application extension classes.
std::map<uint8_t, TGIFExtensionFactory>& TExtensionList();
std::map<std::string, TGIFExtensionFactory>& TAppExtensionList();

// The extensions of one frame, in file order.
class TGIFExtensionList : public TGIFList<TGIFExtension> {
 public:
  explicit TGIFExtensionList(TGIFFrameLink& frame);
  // Reads extensions while the stream holds "!" blocks; stops before any other byte.
  void LoadFromStream(TStream& stream, TGIFFrameLink& parent);
};

// Reads exactly count bytes or raises "Premature end of data".
void ReadGifBytes(TStream& stream, void* buffer, int64_t count);
uint8_t ReadGifByte(TStream& stream);

}  // namespace kolbrix::formats
