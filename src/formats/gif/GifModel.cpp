/*
 * Reads, edits and writes the building blocks of a GIF: colour tables, screen header, trailer and
 * extensions. TGIFExtensionList reads an introducer and a label, gets an object from the factory
 * registered for that label, and lets it load its own body; application extensions are chosen by a
 * second table keyed by identifier. Colour tables can be reordered by use, which also rewrites the
 * pixels and transparent indices of the frames that depend on them. Short reads throw
 * GIFException, while milder flaws go to the image as warnings.
 */
#include "formats/gif/GifModel.h"

#include <algorithm>

#include "formats/core/ByteOrder.h"
#include "formats/core/SafeFileWriter.h"
#include "formats/core/Streams.h"
#include "formats/gif/GifBlocks.h"

namespace kolbrix::formats {

namespace {

constexpr uint8_t kNoCollapse = 0x04;
// Has to be 11 characters long, because MakeApplicationExtension looks up exactly 11 bytes.
constexpr const char* kNetscapeLoop = "NETSCAPE2.0";

TGIFColor ToGifColor(TColor color) { return {GetRValue(color), GetGValue(color), GetBValue(color)}; }

// Writes text lines as sub-blocks and the terminating size 0.
void WriteText(TStream& stream, const TGIFText& text) {
  for (const std::string& line : text)
    WriteSubBlocks(stream, reinterpret_cast<const uint8_t*>(line.data()), line.size());
  stream.WriteByte(0);
}

// Each sub-block becomes one line.
TGIFText ReadText(TStream& stream) {
  TGIFText text;
  for (uint8_t size = ReadGifByte(stream); size != 0; size = ReadGifByte(stream)) {
    std::string line(size, '\0');
    ReadGifBytes(stream, line.data(), size);
    text.push_back(std::move(line));
  }
  return text;
}

// Reads a block of blockSize bytes into fields of fieldSize bytes; missing bytes stay 0.
void ReadFixedBlock(TStream& stream, uint8_t blockSize, uint8_t* fields, size_t fieldSize) {
  // The whole block is read even when it is longer than the fields, so the stream stays aligned: a
  // block of 14 bytes for 12 bytes of fields consumes 14 and copies 12. With a block of 3 for 4,
  // the last field keeps the caller's 0.
  std::vector<uint8_t> block(blockSize);
  ReadGifBytes(stream, block.data(), blockSize);
  std::copy_n(block.begin(), std::min(fields ? fieldSize : 0, block.size()), fields);
}

void SkipSubBlocks(TStream& stream) {
  for (uint8_t size = ReadGifByte(stream); size != 0; size = ReadGifByte(stream)) {
    // Checked before the seek, so that a block reaching past the end is reported and not stepped
    // over.
    if (stream.Remaining() < size) throw GIFException(sGIFPrematureEnd);
    stream.Seek(size, soCurrent);
  }
}

// Only constructs the object; its body is read later, by LoadFromStream.
template <typename TExtension>
std::unique_ptr<TGIFExtension> Make(TGIFFrameLink& frame, TStream&) {
  return std::make_unique<TExtension>(frame);
}

// Chooses the application extension class by the identifier that follows, without moving.
std::unique_ptr<TGIFExtension> MakeApplicationExtension(TGIFFrameLink& frame, TStream& body) {
  const int64_t start = body.Position();
  uint8_t block[12] = {};
  const int64_t got = body.Read(block, sizeof block);
  // Puts the size byte and identifier back in front of the reader, since LoadBody reads them
  // again. A short read or a size below 11 falls through to the unknown class.
  body.SetPosition(start);
  if (got == sizeof block && block[0] >= 11) {
    const auto found = TAppExtensionList().find(std::string(reinterpret_cast<const char*>(block + 1), 11));
    if (found != TAppExtensionList().end()) return found->second(frame, body);
  }
  return std::make_unique<TGIFUnknownAppExtension>(frame);
}

}  // namespace

void ReadGifBytes(TStream& stream, void* buffer, int64_t count) {
  if (stream.Read(buffer, count) != count) throw GIFException(sGIFPrematureEnd);
}

uint8_t ReadGifByte(TStream& stream) {
  uint8_t value;
  ReadGifBytes(stream, &value, 1);
  return value;
}

// ---- colour tables

int TGIFColorMap::BitsPerPixel() const {
  // Finds the smallest power of two that holds the table: 5 colours need 3 bits, 256 need 8. A
  // single colour still counts as 1 bit, and only an empty table gives 0.
  int bits = 0;
  while ((1 << bits) < Count()) ++bits;
  return Count() == 0 ? 0 : std::max(bits, 1);
}

void TGIFColorMap::Grow() {
  // Capacity runs 0, 16, 32, 64 and on in steps of 32, up to kMaxColors.
  capacity_ = capacity_ < 16 ? 16 : std::min(kMaxColors, (capacity_ / 32 + 1) * 32);
  colors_.reserve(static_cast<size_t>(capacity_));
}

void TGIFColorMap::Clear() {
  colors_.clear();
  capacity_ = 0;
  sorted_ = false;
}

// Appends a colour and returns its index. The sorted flag is dropped because nothing is known
// about how often the new colour is used.
int TGIFColorMap::Add(TGIFColor color) {
  if (Count() >= kMaxColors) throw GIFException(sGIFColorTableOverflow);
  if (Count() >= capacity_) Grow();
  colors_.push_back(color);
  sorted_ = false;
  return Count() - 1;
}

// Searches from the front when sorted, where the most used colours are, and otherwise from the
// back, where the latest additions are. With duplicates in the table the direction decides which
// index comes back. A full table throws only for a colour it does not hold.
int TGIFColorMap::AddUnique(TGIFColor color) {
  if (sorted_) {
    for (int i = 0; i < Count(); ++i)
      if (colors_[i] == color) return i;
  } else {
    for (int i = Count() - 1; i >= 0; --i)
      if (colors_[i] == color) return i;
  }
  return Add(color);
}

// Later colours move down by one index; pixels that refer to them are not changed here.
void TGIFColorMap::Delete(int index) {
  if (index < 0 || index >= Count()) throw GIFException(sGIFInvalidColorIndex);
  colors_.erase(colors_.begin() + index);
}

// A bad index gives a warning and entry 0, so that a damaged file can still be shown; only an
// empty table throws.
TGIFColor TGIFColorMap::Color(int index) const {
  if (index >= 0 && index < Count()) return colors_[index];
  Warning(gsWarning, sGIFInvalidColorIndex);
  if (colors_.empty()) throw GIFException(sGIFColorTableEmpty);
  return colors_[0];
}

void TGIFColorMap::SetColor(int index, TGIFColor color) {
  if (index < 0 || index >= Count()) throw GIFException(sGIFInvalidColorIndex);
  colors_[index] = color;
}

TColor TGIFColorMap::Colors(int index) const {
  const TGIFColor c = Color(index);
  return RGB(c.Red, c.Green, c.Blue);
}

void TGIFColorMap::Assign(const TGIFColorMap& source) {
  colors_ = source.colors_;
  capacity_ = source.capacity_;
  sorted_ = source.sorted_;
}

void TGIFColorMap::ImportPalette(const TPalette& palette) {
  Clear();
  // Entries past kMaxColors are dropped, which keeps Add from throwing.
  const size_t count = std::min<size_t>(palette.size(), kMaxColors);
  for (size_t i = 0; i < count; ++i) Add(ToGifColor(PaletteColor(palette[i])));
}

TPalette TGIFColorMap::ExportPalette() const {
  TPalette palette;
  for (const TGIFColor& c : colors_) palette.push_back({c.Red, c.Green, c.Blue, kNoCollapse});
  return palette;
}

void TGIFColorMap::SaveToStream(TStream& stream) const {
  if (colors_.empty()) return;
  // Table sizes are stored as powers of two, so the rest is filled with black: 5 colours take 3 <<
  // 3 = 24 bytes, the last 9 of them 0.
  std::vector<uint8_t> bytes(static_cast<size_t>(3) << BitsPerPixel(), 0);
  for (size_t i = 0; i < colors_.size(); ++i) {
    bytes[3 * i] = colors_[i].Red;
    bytes[3 * i + 1] = colors_[i].Green;
    bytes[3 * i + 2] = colors_[i].Blue;
  }
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TGIFColorMap::LoadFromStream(TStream& stream, int count) {
  if (!ReadGifColorTable(stream, count, colors_)) throw GIFException(sGIFPrematureEnd);
  capacity_ = static_cast<int>(colors_.size());
  // The flag is not part of the table's bytes; TGIFHeader sets it from its packed byte after this
  // call.
  sorted_ = false;
}

void TGIFColorMap::Warning(TGIFSeverity severity, const std::string& message) const {
  GifWarning(image_, "TGIFColorMap", severity, message);
}

// Puts the most used colours first, renumbers the pixels to match and cuts off unused colours at
// the end. With usage 0, 7, 2 the old indices 1, 2, 0 become 0, 1, 2, and the table keeps two
// colours.
void TGIFColorMap::SortByUsage() {
  if (Count() <= 1) return;
  sorted_ = true;
  const std::vector<uint64_t> usage = Histogram();
  struct TUsage {
    uint64_t Count;
    int Index;
  };
  std::vector<TUsage> order(colors_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = {usage[i], static_cast<int>(i)};

  // A Hoare quicksort by decreasing count; ties come out in the order it leaves them.
  auto quickSort = [&order](auto& self, int left, int right) -> void {
    int i;
    do {
      i = left;
      int j = right;
      // Held by value, since the swaps below can move the element it came from.
      const uint64_t pivot = order[(left + right) / 2].Count;
      do {
        while (order[i].Count > pivot) ++i;
        while (order[j].Count < pivot) --j;
        if (i <= j) {
          std::swap(order[i], order[j]);
          ++i;
          --j;
        }
      } while (i <= j);
      // Recurses into the left part and loops on for the right one.
      if (left < j) self(self, left, j);
      left = i;
    } while (i < right);
  };
  quickSort(quickSort, 0, Count() - 1);

  bool unchanged = true;
  for (size_t i = 0; i < order.size() && unchanged; ++i) unchanged = order[i].Index == static_cast<int>(i);
  // Pixels need no new numbers in this case, and the table keeps its length, unused colours
  // included.
  if (unchanged) return;

  std::vector<int> map(colors_.size());
  std::vector<TGIFColor> sorted(colors_.size());
  size_t used = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    // map goes from old index to new, the direction MapIndices needs, while order goes from new to
    // old.
    map[order[i].Index] = static_cast<int>(i);
    sorted[i] = colors_[order[i].Index];
    if (order[i].Count > 0 && used == i) used = i + 1;
  }
  // Runs before the table is cut, because setting a transparent index checks it against the
  // current number of colours.
  MapImages(map);
  sorted.resize(used);
  colors_ = std::move(sorted);
}

namespace {

// Pixels beyond the table are not counted, and MapIndices likewise leaves them as they are.
void CountIndices(const TGIFFrameLink& frame, std::vector<uint64_t>& usage) {
  for (uint8_t pixel : frame.Data())
    if (pixel < usage.size()) ++usage[pixel];
}

// Gives the frame's pixels and transparent index their new indices map[old].
void MapIndices(TGIFFrameLink& frame, const std::vector<int>& map) {
  for (uint8_t& pixel : frame.Data())
    if (pixel < map.size()) pixel = static_cast<uint8_t>(map[pixel]);
  if (TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
      control && static_cast<size_t>(control->TransparentColorIndex()) < map.size())
    control->SetTransparentColorIndex(map[control->TransparentColorIndex()]);
}

}  // namespace

void GifWarning(const TGIFImageLink* image, std::string_view sender, TGIFSeverity severity,
                const std::string& message) {
  // Without an image there is nobody to tell, and the warning is dropped.
  if (image) image->Warn(sender, severity, message);
}

// Sums over the same frames that MapImages renumbers; the two have to agree, or a colour still in
// use could be cut off as unused.
std::vector<uint64_t> TGIFGlobalColorMap::Histogram() const {
  std::vector<uint64_t> usage(static_cast<size_t>(Count()), 0);
  for (const TGIFFrameLink* frame : owner_->FramesOnGlobalTable()) CountIndices(*frame, usage);
  return usage;
}

void TGIFGlobalColorMap::MapImages(const std::vector<int>& map) {
  for (TGIFFrameLink* frame : owner_->FramesOnGlobalTable()) MapIndices(*frame, map);
}

TGIFLocalColorMap::TGIFLocalColorMap(TGIFFrameLink& frame) : TGIFColorMap(frame.Owner()), frame_(frame) {}

std::vector<uint64_t> TGIFLocalColorMap::Histogram() const {
  std::vector<uint64_t> usage(static_cast<size_t>(Count()), 0);
  CountIndices(frame_, usage);
  return usage;
}

void TGIFLocalColorMap::MapImages(const std::vector<int>& map) { MapIndices(frame_, map); }

// ---- items

void TGIFItem::Warning(TGIFSeverity severity, const std::string& message) const {
  GifWarning(image_, ClassName(), severity, message);
}

void TGIFItem::SaveToFile(const std::string& fileName) const {
  TSafeFileWriter writer(fileName);
  SaveToStream(writer.Stream());
  // Not reached when SaveToStream throws, so a partial file is never committed.
  writer.Commit();
}

void TGIFItem::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  LoadFromStream(stream);
}

// Builds the flags from the image's present state and not from the byte once loaded. A depth of 8
// gives 0x77, a global table makes it 0xF7, and a sorted one 0xFF.
uint8_t TGIFHeader::PreparedPacked() const {
  const int depth = Owner()->BitsPerPixel();
  uint8_t packed = static_cast<uint8_t>(((depth - 1) & 7) << 4 | ((depth - 1) & 7));
  if (colorMap_.Count() > 0) packed |= 0x80;
  if (colorMap_.Sorted()) packed |= 0x08;
  return packed;
}

void TGIFHeader::SaveToStream(TStream& stream) const {
  const char* version = Owner()->Version() == gv89a ? "GIF89a" : "GIF87a";
  uint8_t bytes[13];
  std::copy_n(version, 6, bytes);
  const uint8_t packed = PreparedPacked();
  const uint8_t descriptor[7] = {static_cast<uint8_t>(width_),
                                 static_cast<uint8_t>(width_ >> 8),
                                 static_cast<uint8_t>(height_),
                                 static_cast<uint8_t>(height_ >> 8),
                                 packed,
                                 background_,
                                 aspect_};
  std::copy_n(descriptor, 7, bytes + 6);
  stream.WriteBuffer(bytes, sizeof bytes);
  // Follows the flag just written, so a reader finds a table exactly when the header announces
  // one.
  if (packed & 0x80) colorMap_.SaveToStream(stream);
}

void TGIFHeader::LoadFromStream(TStream& stream) {
  Clear();
  const int64_t start = stream.Position();
  uint8_t signature[6];
  ReadGifBytes(stream, signature, 6);
  if (!IsGifSignature(signature)) {
    // One more try 4 bytes further on, for data with a prefix of that length before the signature.
    stream.SetPosition(start + 4);
    ReadGifBytes(stream, signature, 6);
    if (!IsGifSignature(signature)) throw GIFException(sGIFInvalidSignature);
  }
  uint8_t descriptor[7];
  ReadGifBytes(stream, descriptor, 7);
  width_ = Le16(descriptor);
  height_ = Le16(descriptor + 2);
  packed_ = descriptor[4];
  background_ = descriptor[5];
  aspect_ = descriptor[6];
  if (packed_ & 0x80) {
    // The low three bits hold the size exponent: 0 means 2 colours, 7 means 256. The sorted flag
    // has to come second, as loading the table resets it.
    colorMap_.LoadFromStream(stream, 2 << (packed_ & 7));
    colorMap_.SetSorted(packed_ & 0x08);
  }
}

void TGIFHeader::Clear() {
  width_ = height_ = 0;
  packed_ = background_ = aspect_ = 0;
  colorMap_.Clear();
}

void TGIFHeader::Assign(const TGIFHeader& source) {
  width_ = source.width_;
  height_ = source.height_;
  packed_ = source.packed_;
  background_ = source.background_;
  aspect_ = source.aspect_;
  colorMap_.Assign(source.colorMap_);
}

void TGIFTrailer::SaveToStream(TStream& stream) const { stream.WriteByte(kGifTrailer); }

void TGIFTrailer::LoadFromStream(TStream& stream) {
  uint8_t value = 0;
  // A missing or wrong trailer is only a warning, since nothing after it is needed.
  if (stream.Read(&value, 1) != 1 || value != kGifTrailer) Warning(gsWarning, sGIFInvalidTrailer);
}

// ---- extensions

TGIFExtension::TGIFExtension(TGIFFrameLink& frame) : TGIFItem(frame.Owner()), frame_(frame) {}

void TGIFExtension::SaveToStream(TStream& stream) const {
  const uint8_t head[2] = {kGifExtensionIntroducer, ExtensionType()};
  stream.WriteBuffer(head, 2);
  SaveBody(stream);
}

// Copies by writing the body to memory and loading it into a new object for the given frame. The
// rewind comes before the factory call, because the application factory peeks at the identifier. A
// label that is not registered makes at() throw.
std::unique_ptr<TGIFExtension> TGIFExtension::Clone(TGIFFrameLink& frame) const {
  TMemoryStream bytes;
  SaveBody(bytes);
  bytes.SetPosition(0);
  std::unique_ptr<TGIFExtension> copy = TExtensionList().at(ExtensionType())(frame, bytes);
  copy->LoadFromStream(bytes);
  return copy;
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFFrameLink& frame) : TGIFExtension(frame) {
  // The first control extension of a frame becomes the active one; later ones do not replace it.
  if (!frame.GraphicControlExtension()) frame.SetGraphicControlExtension(this);
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // Clears the frame's pointer only if it refers to this object, so the frame neither keeps a dead
  // pointer nor loses another extension's.
  if (SubImage().GraphicControlExtension() == this) SubImage().SetGraphicControlExtension(nullptr);
}

void TGIFGraphicControlExtension::SetTransparent(bool value) {
  packed_ = static_cast<uint8_t>(value ? packed_ | 0x01 : packed_ & ~0x01);
  // Only the active extension may change the frame's own transparency.
  if (SubImage().GraphicControlExtension() == this) SubImage().SetTransparent(value);
}

void TGIFGraphicControlExtension::SetUserInput(bool value) {
  packed_ = static_cast<uint8_t>(value ? packed_ | 0x02 : packed_ & ~0x02);
}

void TGIFGraphicControlExtension::SetDisposal(TDisposalMethod value) {
  // The disposal method sits in bits 2 to 4: a value of 2 becomes 0x08, with the other flags kept.
  packed_ = static_cast<uint8_t>((packed_ & ~0x1C) | ((value & 7) << 2));
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int index) {
  const int count = SubImage().ActiveColorMap().Count();
  // With no colours to check against, any index from 0 up is accepted; otherwise a bad one becomes
  // 0 with a warning.
  if (index < 0 || (count > 0 && index >= count)) {
    Warning(gsWarning, sGIFInvalidColorIndex);
    index = 0;
  }
  transparentIndex_ = static_cast<uint8_t>(index);
}

TColor TGIFGraphicControlExtension::TransparentColor() const {
  return SubImage().ActiveColorMap().Colors(transparentIndex_);
}

void TGIFGraphicControlExtension::SaveBody(TStream& stream) const {
  const uint8_t body[6] = {blockSize_,        packed_, static_cast<uint8_t>(delay_), static_cast<uint8_t>(delay_ >> 8),
                           transparentIndex_, 0};
  stream.WriteBuffer(body, sizeof body);
}

void TGIFGraphicControlExtension::LoadBody(TStream& stream) {
  blockSize_ = ReadGifByte(stream);
  uint8_t fields[4] = {};
  ReadFixedBlock(stream, blockSize_, fields, sizeof fields);
  // A short block is tolerated, its missing fields counting as 0. Extra sub-blocks are then
  // skipped up to the terminator, so the next item starts in the right place.
  if (blockSize_ < 4) Warning(gsWarning, sGIFPrematureEnd);
  SkipSubBlocks(stream);
  packed_ = fields[0];
  delay_ = Le16(fields + 1);
  SetTransparent(packed_ & 0x01);
  // Stored as read: the frame's own table follows the extension.
  transparentIndex_ = fields[3];
}

void TGIFTextExtension::SaveBody(TStream& stream) const {
  const uint8_t body[13] = {12,
                            static_cast<uint8_t>(Left),
                            static_cast<uint8_t>(Left >> 8),
                            static_cast<uint8_t>(Top),
                            static_cast<uint8_t>(Top >> 8),
                            static_cast<uint8_t>(GridWidth),
                            static_cast<uint8_t>(GridWidth >> 8),
                            static_cast<uint8_t>(GridHeight),
                            static_cast<uint8_t>(GridHeight >> 8),
                            CellWidth,
                            CellHeight,
                            ForegroundColorIndex,
                            BackgroundColorIndex};
  stream.WriteBuffer(body, sizeof body);
  WriteText(stream, Text);
}

void TGIFTextExtension::LoadBody(TStream& stream) {
  uint8_t fields[12] = {};
  // Accepts a block of any size: missing fields become 0 and surplus bytes are dropped before the
  // text begins.
  ReadFixedBlock(stream, ReadGifByte(stream), fields, sizeof fields);
  Left = Le16(fields);
  Top = Le16(fields + 2);
  GridWidth = Le16(fields + 4);
  GridHeight = Le16(fields + 6);
  CellWidth = fields[8];
  CellHeight = fields[9];
  ForegroundColorIndex = fields[10];
  BackgroundColorIndex = fields[11];
  Text = ReadText(stream);
}

void TGIFCommentExtension::SaveBody(TStream& stream) const { WriteText(stream, Text); }

void TGIFCommentExtension::LoadBody(TStream& stream) { Text = ReadText(stream); }

// Shorter names are padded with zeros and longer ones cut.
void TGIFApplicationExtension::SetIdentifier(std::string_view value) {
  identifier_.fill(0);
  std::copy_n(value.begin(), std::min(value.size(), identifier_.size()), identifier_.begin());
}

void TGIFApplicationExtension::SaveBody(TStream& stream) const {
  stream.WriteByte(blockSize_);
  stream.WriteBuffer(identifier_.data(), static_cast<int64_t>(identifier_.size()));
  SaveData(stream);
}

void TGIFApplicationExtension::LoadBody(TStream& stream) {
  const uint8_t size = ReadGifByte(stream);
  // A block of 10 bytes passes and leaves the rest of the identifier 0.
  if (size < 10) throw GIFException(sGIFBadAppExtensionSize);
  identifier_.fill(0);
  ReadFixedBlock(stream, size, identifier_.data(), identifier_.size());
  LoadData(stream);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFFrameLink& frame) : TGIFApplicationExtension(frame) {
  // A default for new objects; loading replaces it, so a file's ANIMEXTS1.0 survives saving.
  SetIdentifier(kNetscapeLoop);
}

void TGIFAppExtNSLoop::SaveData(TStream& stream) const {
  // A sub-block of 3 bytes: id 1, then the loop count, low byte first. Ten loops give 3, 1, 10, 0.
  // The buffer size follows as id 2 only when it is not 0.
  const uint8_t loop[4] = {3, 1, static_cast<uint8_t>(Loops), static_cast<uint8_t>(Loops >> 8)};
  stream.WriteBuffer(loop, sizeof loop);
  if (BufferSize != 0) {
    stream.WriteByte(5);
    stream.WriteByte(2);
    stream.WriteUInt32LE(BufferSize);
  }
  stream.WriteByte(0);
}

void TGIFAppExtNSLoop::LoadData(TStream& stream) {
  for (uint8_t size = ReadGifByte(stream); size != 0; size = ReadGifByte(stream)) {
    std::vector<uint8_t> block(size);
    ReadGifBytes(stream, block.data(), size);
    // Guards the two count bytes read next. Other ids are ignored, as is an id 2 block too short
    // for its 4-byte value.
    if (size < 3) throw GIFException(sGIFInvalidData);
    if (block[0] == 1) Loops = Le16(block.data() + 1);
    if (block[0] == 2 && size >= 5) BufferSize = Le32(block.data() + 1);
  }
}

void TGIFUnknownAppExtension::SaveData(TStream& stream) const {
  for (const TGIFBlock& block : Blocks) {
    // Each block has to hold 1 to 255 bytes: the size is one byte, and a 0 would end the list
    // early.
    stream.WriteByte(static_cast<uint8_t>(block.Data.size()));
    stream.WriteBuffer(block.Data.data(), static_cast<int64_t>(block.Data.size()));
  }
  stream.WriteByte(0);
}

void TGIFUnknownAppExtension::LoadData(TStream& stream) {
  Blocks.clear();
  for (uint8_t size = ReadGifByte(stream); size != 0; size = ReadGifByte(stream)) {
    TGIFBlock block{std::vector<uint8_t>(size)};
    ReadGifBytes(stream, block.Data.data(), size);
    Blocks.push_back(std::move(block));
  }
}

// Built on first use and returned by reference, so further labels can be registered; Clone depends
// on it as well as loading.
std::map<uint8_t, TGIFExtensionFactory>& TExtensionList() {
  static std::map<uint8_t, TGIFExtensionFactory> list{
      {TGIFTextExtension::kLabel, Make<TGIFTextExtension>},
      {TGIFGraphicControlExtension::kLabel, Make<TGIFGraphicControlExtension>},
      {TGIFCommentExtension::kLabel, Make<TGIFCommentExtension>},
      {TGIFApplicationExtension::kLabel, MakeApplicationExtension}};
  return list;
}

std::map<std::string, TGIFExtensionFactory>& TAppExtensionList() {
  static std::map<std::string, TGIFExtensionFactory> list{{kNetscapeLoop, Make<TGIFAppExtNSLoop>},
                                                          {"ANIMEXTS1.0", Make<TGIFAppExtNSLoop>}};
  return list;
}

TGIFExtensionList::TGIFExtensionList(TGIFFrameLink& frame) : TGIFList(frame.Owner()) {}

// Reads extensions until another kind of block or the end of the stream, neither of which is an
// error here.
void TGIFExtensionList::LoadFromStream(TStream& stream, TGIFFrameLink& parent) {
  uint8_t introducer = 0;
  while (stream.Read(&introducer, 1) == 1) {
    if (introducer != kGifExtensionIntroducer) {
      // Hands the byte back, as it belongs to whatever block comes next.
      stream.Seek(-1, soCurrent);
      return;
    }
    const uint8_t label = ReadGifByte(stream);
    const auto found = TExtensionList().find(label);
    if (found == TExtensionList().end()) throw GIFException(sGIFUnknownExtension);
    std::unique_ptr<TGIFExtension> extension = found->second(parent, stream);
    // Taken before the move, which leaves the pointer empty. The list thus already owns the
    // extension while its body loads, and keeps it if that throws.
    TGIFExtension& added = *extension;
    Add(std::move(extension));
    added.LoadFromStream(stream);
  }
}

}  // namespace kolbrix::formats
