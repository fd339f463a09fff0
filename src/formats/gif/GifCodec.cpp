/*
 * Holds GIF pictures as frames of colour indices on a shared logical screen, and reads, writes,
 * converts and draws them. Reading goes from ReadStream through the header and the frame list to
 * the frame, which takes in its extensions, descriptor, colour table and packed data, checks the
 * announced size against the limits and only then decodes row by row. Writing follows the same
 * structure in the same order. Bitmaps enter through Import, which fills a frame's indices and
 * colour map. Frames ask their image for the global table, the screen size and the read limits, so
 * the header has to be loaded before them.
 */
#include "formats/gif/GifCodec.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "formats/codecs/Decompressors.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "formats/gif/GifBlocks.h"
#include "formats/gif/GifEncoder.h"

namespace kolbrix::formats {

namespace {

// Positions and sizes are stored in 16 bits, in memory as in the file.
constexpr int kMaxDimension = 0xFFFF;
constexpr int kProgressRows = 32;
constexpr const char* kSaving = "Saving...";

// GIF stores words low byte first: 300 becomes 0x2C, 0x01.
void PutWord(uint8_t* bytes, int value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

TPalette BitmapPalette(const TGIFColorMap& map) {
  TPalette palette;
  for (const TGIFColor& c : map.Entries()) palette.push_back({c.Red, c.Green, c.Blue, 0});
  return palette;
}

// A bitmap from any graphic: its own conversion first, drawing it when that fails.
std::unique_ptr<TBitmap> GraphicToBitmap(const TGraphic& source) {
  auto bitmap = std::make_unique<TBitmap>();
  try {
    bitmap->Assign(source);
  } catch (const Exception&) {
    // Drawing starts on a new bitmap, so nothing a failed conversion left behind can show through.
    bitmap = std::make_unique<TBitmap>();
    DrawOntoWhite(source, *bitmap);
  }
  return bitmap;
}

// 1 where the bitmap shows its transparent colour, 0 elsewhere.
std::unique_ptr<TBitmap> TransparencyMask(const TBitmap& source) {
  auto mask = std::make_unique<TBitmap>(source.Width(), source.Height(), pf8bit);
  // Both sides are cut to their low 24 bits, so a flag in the top byte of a colour cannot spoil
  // the comparison.
  const TColor transparent = source.TransparentColor() & 0xFFFFFF;
  for (int y = 0; y < source.Height(); ++y) {
    uint8_t* row = mask->ScanLine(y);
    for (int x = 0; x < source.Width(); ++x) row[x] = (source.GetPixelColor(x, y) & 0xFFFFFF) == transparent;
  }
  return mask;
}

}  // namespace

// The name is registered at the first call and the number kept for the rest of the run.
uint16_t CF_GIF() {
  static const uint16_t format = RegisterClipboardFormatName("GIF Image");
  return format;
}

// ---- frames

TGIFSubImage::TGIFSubImage(TGIFImage* image) : TGIFItem(image), colorMap_(*this), extensions_(*this) {}

// The cast relies on the owner being the image handed to the constructor.
TGIFImage* TGIFSubImage::Image() const { return static_cast<TGIFImage*>(Owner()); }

TGIFSubImage::~TGIFSubImage() {
  // The extensions go first, while the frame they refer to is still whole.
  extensions_.Clear();
}

// Extensions and the sorted flag came with GIF89a; a frame without either can be read as GIF87a.
TGIFVersion TGIFSubImage::Version() const { return colorMap_.Sorted() || extensions_.Count() > 0 ? gv89a : gv87a; }

void TGIFSubImage::Clear() {
  extensions_.Clear();
  colorMap_.Clear();
  data_.clear();
  left_ = top_ = width_ = height_ = 0;
  packed_ = 0;
  transparent_ = false;
}

// Positions are clamped to 0..65535, not refused, and moving a frame does not grow the screen.
// SetSize does that from the position it finds, so set the position first.
void TGIFSubImage::SetLeft(int value) { left_ = static_cast<uint16_t>(std::clamp(value, 0, kMaxDimension)); }
void TGIFSubImage::SetTop(int value) { top_ = static_cast<uint16_t>(std::clamp(value, 0, kMaxDimension)); }
void TGIFSubImage::SetWidth(int value) { SetSize(value, height_); }
void TGIFSubImage::SetHeight(int value) { SetSize(width_, value); }

// A changed size discards the pixels and starts again from index 0, while an unchanged one keeps
// them. Either way the logical screen is widened to hold the frame: at left 10, a width of 100
// takes a screen of 80 to 110. Sizes outside 0..65535 raise before anything changes.
void TGIFSubImage::SetSize(int width, int height) {
  if (width < 0 || height < 0 || width > kMaxDimension || height > kMaxDimension)
    throw GIFException(sGIFInvalidDimensions);
  if (width != width_ || height != height_) {
    width_ = static_cast<uint16_t>(width);
    height_ = static_cast<uint16_t>(height);
    data_.assign(static_cast<size_t>(width) * height, 0);
  }
  TGIFHeader& screen = Image()->Header();
  // Left plus width can reach 131070, more than the screen's 16-bit fields can hold.
  const int right = std::min(left_ + width_, kMaxDimension);
  const int bottom = std::min(top_ + height_, kMaxDimension);
  if (right > screen.Width()) {
    // A screen still at 0 has no stated size yet, so the first frame sets it without a warning.
    if (screen.Width() > 0) {
      Warning(gsWarning, sGIFImageWidthTooSmall);
      Warning(gsWarning, sGIFExceedsScreen);
    }
    screen.SetWidth(right);
  }
  if (bottom > screen.Height()) {
    if (screen.Height() > 0) {
      Warning(gsWarning, sGIFImageHeightTooSmall);
      Warning(gsWarning, sGIFExceedsScreen);
    }
    screen.SetHeight(bottom);
  }
}

void TGIFSubImage::SetInterlaced(bool value) {
  packed_ = static_cast<uint8_t>(value ? packed_ | 0x40 : packed_ & ~0x40);
}

// Builds the flags byte of the image descriptor. With a table of its own the frame states 0x80,
// 0x20 when sorted, and the depth less one in the low three bits, so an unsorted table of depth 8
// gives 0x87. Without one, the table bits are masked out of packed_, since a reader would
// otherwise take pixel data for a table.
uint8_t TGIFSubImage::PreparedPacked() const {
  if (colorMap_.Count() > 0)
    return static_cast<uint8_t>(0x80 | (colorMap_.Sorted() ? 0x20 : 0) | ((colorMap_.BitsPerPixel() - 1) & 7));
  return packed_ & (0x40 | 0x10 | 0x08);
}

uint8_t TGIFSubImage::Pixel(int x, int y) const {
  if (data_.empty()) throw GIFException(sGIFImageIsEmpty);
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw GIFException(sGIFInvalidPixelCoordinates);
  return data_[static_cast<size_t>(y) * width_ + x];
}

void TGIFSubImage::SetPixel(int x, int y, uint8_t index) {
  if (data_.empty()) throw GIFException(sGIFImageIsEmpty);
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw GIFException(sGIFInvalidPixelCoordinates);
  data_[static_cast<size_t>(y) * width_ + x] = index;
}

// The frame's own table wins over the global one. When both are empty the own table is returned,
// so callers get a valid reference and must be ready for a Count of 0.
const TGIFColorMap& TGIFSubImage::ActiveColorMap() const {
  if (colorMap_.Count() > 0) return colorMap_;
  if (Image()->GlobalColorMap().Count() > 0) return Image()->GlobalColorMap();
  return colorMap_;
}

int TGIFSubImage::BitsPerPixel() const {
  return colorMap_.Count() > 0 ? colorMap_.BitsPerPixel() : Image()->BitsPerPixel();
}

// Extensions go first because a graphic control applies to the image that follows it. An empty
// frame writes its extensions alone.
void TGIFSubImage::SaveToStream(TStream& stream) const {
  extensions_.SaveToStream(stream);
  if (Empty()) return;
  const uint8_t packed = PreparedPacked();
  uint8_t descriptor[10] = {kGifImageSeparator};
  PutWord(descriptor + 1, left_);
  PutWord(descriptor + 3, top_);
  PutWord(descriptor + 5, width_);
  PutWord(descriptor + 7, height_);
  descriptor[9] = packed;
  stream.WriteBuffer(descriptor, sizeof descriptor);
  colorMap_.SaveToStream(stream);
  const int depth = BitsPerPixel();
  const int colors = colorMap_.Count() > 0 ? colorMap_.Count() : 1 << depth;
  // The row order comes from the flags byte just written, not from packed_, so the descriptor and
  // the data agree.
  EncodeFrame(stream, depth, colors, data_.data(), packed & 0x40, height_, width_);
}

// Collects extensions until an image separator arrives, then reads the image. A stray zero byte is
// skipped and the search for extensions goes on. When the stream ends first, the frame is left
// with its extensions and no pixels.
void TGIFSubImage::LoadFromStream(TStream& stream) {
  for (;;) {
    extensions_.LoadFromStream(stream, *this);
    uint8_t block = 0;
    if (stream.Read(&block, 1) != 1) return;
    if (block == kGifImageSeparator) {
      ReadImage(stream);
      return;
    }
    if (block == 0) continue;
    if (block != kGifTrailer) Warning(gsWarning, sGIFInvalidIntroducer);
    // The byte is not the frame's, so it is put back for the frame list, which decides whether to
    // stop there.
    stream.Seek(-1, soCurrent);
    return;
  }
}

// Reads one image whose separator is already consumed, which leaves nine descriptor bytes: left at
// 0, top at 2, width at 4, height at 6 and flags at 8. The packed data are read whole before the
// frame is sized, so that their length can be weighed against the announced pixels.
void TGIFSubImage::ReadImage(TStream& stream) {
  uint8_t descriptor[9];
  ReadGifBytes(stream, descriptor, sizeof descriptor);
  int width = Le16(descriptor + 4);
  int height = Le16(descriptor + 6);
  if (width == 0 || height == 0) {
    Warning(gsWarning, sGIFExceedsScreen);
    // A missing dimension is taken from the logical screen.
    if (width == 0) width = Image()->Header().Width();
    if (height == 0) height = Image()->Header().Height();
  }
  const uint8_t packed = descriptor[8];
  if (packed & 0x80) {
    // The size field counts in powers of two: 0 stands for 2 entries, 7 for 256.
    colorMap_.LoadFromStream(stream, 2 << (packed & 7));
    colorMap_.SetSorted(packed & 0x20);
  }
  const int minimumCodeSize = ReadGifByte(stream);
  const TGifSubBlockData data = ReadSubBlocks(stream);
  if (data.Truncated) Warning(gsWarning, sGIFPrematureEnd);
  // GIF codes start one bit wider than the minimum code size and may not exceed 12 bits, so 11 is
  // the most that can work.
  if (minimumCodeSize > 11) throw GIFException(sGIFInvalidData);
  const uint64_t pixelCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // Must come before SetSize, which allocates the pixels.
  RequireRoomFor(pixelCount, data.Bytes.size(), minimumCodeSize);

  // Position and flags are set first: SetSize grows the screen from the position, and DecodeRows
  // needs the interlace flag.
  left_ = Le16(descriptor);
  top_ = Le16(descriptor + 2);
  packed_ = packed;
  SetSize(width, height);
  DecodeRows(data.Bytes, minimumCodeSize);
}

// A frame larger than its data can fill is refused once the image outgrows the small size that
// is always allowed, and the frames of one image together stay within the pixel-buffer limit.
void TGIFSubImage::RequireRoomFor(uint64_t pixelCount, size_t packedSize, int minimumCodeSize) const {
  // A frame being loaded by the list is already among Images(), but its data_ is empty until
  // SetSize, so it is not counted twice.
  uint64_t total = pixelCount;
  for (const auto& frame : Image()->Images()) total = CheckedAdd(total, frame->data_.size());
  // A lone frame of 2000 x 2000, 4,000,000 pixels, stays below the 4,194,304 allowed and opens
  // even when its data are cut; one of 3000 x 3000 needs data that can fill it.
  if (total > kGifPixelsAlwaysAllowed && !GifDataCanFill(pixelCount, packedSize, minimumCodeSize))
    throw GIFException(sGIFPrematureEnd);
  // The limit is that of the context ReadStream stored before loading the frames.
  const uint64_t limit = Image()->ReadContext().PixelBufferLimit;
  if (total > limit)
    throw GIFException(
        FormatText("Image trop grande : les images de ce GIF demandent %llu octets, la limite est de %llu octets",
                   (unsigned long long)total, (unsigned long long)limit) +
        kPixelBufferLimitRemedy);
}

// Straight into the frame's rows; what the data do not reach keeps the transparent index (or 0).
void TGIFSubImage::DecodeRows(const std::vector<uint8_t>& packed, int minimumCodeSize) {
  // The graphic control stands before the image in the stream, so LoadFromStream has met it by
  // now.
  const uint8_t background = transparent_ && graphicControl_ ? graphicControl_->TransparentColorIndex() : 0;
  TGIFLZW decoder(minimumCodeSize);
  const uint8_t* source = packed.data();
  const uint8_t* const end = source + packed.size();
  bool finished = false;
  try {
    // The codes run on across row ends, so one decoder serves the whole frame and is restarted
    // just this once.
    decoder.Restart();
    for (const int y : GifRowOrder(height_, Interlaced())) {
      uint8_t* row = &data_[static_cast<size_t>(y) * width_];
      // Once the data are over, the remaining rows store nothing, but the loop goes on so that
      // they still get the background.
      const size_t stored = finished ? 0 : decoder.Continue(source, row, static_cast<size_t>(end - source), width_);
      finished = finished || decoder.ReachedEndCode() || decoder.RanOutOfData();
      // Index 0 needs no filling, as SetSize gave new pixels that value.
      if (stored < width_ && background != 0) std::fill(row + stored, row + width_, background);
    }
  } catch (const Exception&) {
    throw GIFException(sGIFCircularTable);
  }
  if (decoder.RanOutOfData()) Warning(gsWarning, sGIFBitBufferUnderrun);
}

void TGIFSubImage::Assign(const TPicture& source) {
  if (source.Graphic())
    Assign(*source.Graphic());
  else
    Clear();
}

void TGIFSubImage::Assign(const TGraphic& source) {
  // A bitmap is taken as it is, which keeps its indices and its transparent colour; other graphics
  // are turned into a bitmap first.
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    AssignBitmap(*bitmap);
    return;
  }
  if (source.Empty()) {
    Clear();
    return;
  }
  AssignBitmap(*GraphicToBitmap(source));
}

// Copies pixels, table and extensions, the extensions as clones bound to this frame. Assigning a
// frame to itself has to return at once, because Clear would empty the source.
void TGIFSubImage::Assign(const TGIFSubImage& source) {
  if (&source == this) return;
  Clear();
  left_ = source.left_;
  top_ = source.top_;
  packed_ = source.packed_;
  colorMap_.Assign(source.colorMap_);
  SetSize(source.width_, source.height_);
  // Comes after SetSize, which would overwrite the copied pixels with zeros.
  data_ = source.data_;
  for (const auto& extension : source.extensions_) extensions_.Add(extension->Clone(*this));
  transparent_ = source.transparent_;
}

// Makes the bitmap the whole content of the frame, at position 0, 0. Indexed bitmaps keep their
// indices; deeper ones are first reduced to a palette with the image's own reduction, dither and
// bit settings.
void TGIFSubImage::AssignBitmap(const TBitmap& source) {
  Clear();
  if (source.Empty()) return;
  SetSize(source.Width(), source.Height());
  const TPixelFormat format = source.PixelFormat();
  if (IsIndexed(format)) {
    Import(source);
  } else {
    const TGIFImage& image = *Image();
    Import(*ReduceToPalette(source, image.PaletteReduction(), image.DitherKind(), nullptr, image.PaletteBits()));
  }
  // The mask is made from the source, not from the reduced picture, where the transparent colour
  // may have been changed by the reduction.
  if (source.Transparent()) ApplyTransparencyMask(*TransparencyMask(source));
}

// Fills pixels and colour map from a bitmap. The frame must have its size already; a bitmap of
// another size is copied as far as both reach.
void TGIFSubImage::Import(const TBitmap& working) {
  if (working.Empty()) return;
  const TPixelFormat format = working.PixelFormat();
  const int width = std::min<int>(working.Width(), width_);
  const int height = std::min<int>(working.Height(), height_);
  auto progress = [this, height](int y) {
    // Row 64 of 200 reports 32 percent; the rows between multiples of 32 report nothing.
    if (y % kProgressRows == 0) Image()->ReportProgress(psRunning, y * 100 / height, "Converting...");
  };

  if (IsIndexed(format)) {
    // The indices are copied as they stand, so the map has to take over the palette in its order.
    colorMap_.ImportPalette(working.GetPalette());
    for (int y = 0; y < height; ++y) {
      progress(y);
      const uint8_t* row = working.ScanLine(y);
      uint8_t* pixels = &data_[static_cast<size_t>(y) * width_];
      // Packed rows start at the high bits: a 4-bit byte 0x3A gives 3, then 10, and a 1-bit byte
      // 0xA0 gives 1, 0, 1 and five zeros.
      if (format == pf8bit)
        std::memcpy(pixels, row, static_cast<size_t>(width));
      else if (format == pf4bit)
        for (int x = 0; x < width; ++x) pixels[x] = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
      else
        for (int x = 0; x < width; ++x) pixels[x] = (row[x / 8] >> (7 - x % 8)) & 1;
    }
    return;
  }

  TBitmap truecolor;
  truecolor.Assign(working);
  truecolor.SetPixelFormat(pf24bit);
  // Remembers the index given to each colour, so the map is asked once per distinct colour and not
  // once per pixel.
  std::unordered_map<uint32_t, uint8_t> known;
  for (int y = 0; y < height; ++y) {
    progress(y);
    const uint8_t* pixel = truecolor.ScanLine(y);
    uint8_t* pixels = &data_[static_cast<size_t>(y) * width_];
    for (int x = 0; x < width; ++x, pixel += 3) {
      // Pixels lie in memory as blue, green, red, hence the reversed subscripts. Red 1, green 2,
      // blue 3 makes the key 0x030201.
      const uint32_t key = pixel[2] | pixel[1] << 8 | pixel[0] << 16;
      auto found = known.find(key);
      if (found == known.end())
        found = known.emplace(key, static_cast<uint8_t>(colorMap_.Add({pixel[2], pixel[1], pixel[0]}))).first;
      pixels[x] = found->second;
    }
  }
}

// Moves the pixels marked in the mask to an index of the colour map that a graphic control then
// declares transparent.
void TGIFSubImage::ApplyTransparencyMask(const TBitmap& mask) {
  colorMap_.SortByUsage();
  // A full map has no index left to give away, so the frame stays opaque; with an empty map there
  // is nothing to mark.
  if (colorMap_.Count() == 0 || colorMap_.Count() == TGIFColorMap::kMaxColors) return;
  // Black is what the marked pixels show where the frame is drawn without transparency.
  const int index = colorMap_.Add({0, 0, 0});

  TBitmap indices;
  indices.Assign(mask);
  if (indices.PixelFormat() != pf8bit) indices.SetPixelFormat(pf8bit);
  bool changed = false;
  const int width = std::min<int>(width_, indices.Width());
  const int height = std::min<int>(height_, indices.Height());
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = indices.ScanLine(y);
    uint8_t* pixels = &data_[static_cast<size_t>(y) * width_];
    for (int x = 0; x < width; ++x)
      if (row[x] != 0) {
        pixels[x] = static_cast<uint8_t>(index);
        changed = true;
      }
  }
  // No pixel was moved to the entry, so it goes out again and the frame gets no graphic control.
  if (!changed) {
    colorMap_.Delete(index);
    return;
  }
  auto control = std::make_unique<TGIFGraphicControlExtension>(*this);
  control->SetTransparent(true);
  control->SetTransparentColorIndex(index);
  extensions_.Add(std::move(control));
}

// Gives the frame's raw indices with the active table as palette. Nothing is composited, and
// transparent pixels keep their index like the others. An empty frame gives a bitmap of its size
// with no pixels copied.
std::unique_ptr<TBitmap> TGIFSubImage::ToBitmap() const {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf8bit);
  TPalette palette = BitmapPalette(ActiveColorMap());
  if (!palette.empty()) bitmap->SetPalette(palette);
  bitmap->SetSize(width_, height_);
  if (Empty()) return bitmap;
  for (int y = 0; y < height_; ++y) std::memcpy(bitmap->ScanLine(y), &data_[static_cast<size_t>(y) * width_], width_);
  return bitmap;
}

// Stretches the frame to target by taking the nearest lower source pixel: with 10 rows drawn 20
// high, target row 13 shows source row 6.
void TGIFSubImage::Draw(TCanvas& canvas, const TRect& target, bool transparent) const {
  if (Empty() || target.IsEmpty()) return;
  const TGIFColorMap& map = ActiveColorMap();
  // Sized for any byte index and zeroed, so a pixel whose index lies past the end of the table
  // draws as colour 0 instead of reading outside the array.
  TColor colors[256] = {};
  for (int i = 0; i < map.Count(); ++i) colors[i] = map.Colors(i);
  // No byte index equals -1, so without transparency nothing is skipped.
  const int skipped = transparent && transparent_ && graphicControl_ ? graphicControl_->TransparentColorIndex() : -1;
  const TBitmap& surface = canvas.Target();
  // Clips the loops to the surface. Source positions are still measured from target's own corner,
  // so a partly hidden frame is cut and not shifted.
  const int top = std::max(target.Top, 0), bottom = std::min(target.Bottom, surface.Height());
  const int left = std::max(target.Left, 0), right = std::min(target.Right, surface.Width());
  for (int y = top; y < bottom; ++y) {
    const int sourceY = static_cast<int>(static_cast<int64_t>(y - target.Top) * height_ / target.Height());
    const uint8_t* row = &data_[static_cast<size_t>(sourceY) * width_];
    for (int x = left; x < right; ++x) {
      const uint8_t index = row[static_cast<int64_t>(x - target.Left) * width_ / target.Width()];
      if (index != skipped) canvas.SetPixel(x, y, colors[index]);
    }
  }
}

// Reads frames until the trailer, an unknown block or the end of the stream. It looks at one byte
// and steps back, since the frame reads its introducer itself. Zero bytes between blocks are
// skipped.
void TGIFImageList::LoadFromStream(TStream& stream, TGIFImage& parent) {
  uint8_t block = 0;
  while (stream.Read(&block, 1) == 1) {
    if (block == 0) continue;
    stream.Seek(-1, soCurrent);
    if (block == kGifTrailer) break;
    if (block != kGifExtensionIntroducer && block != kGifImageSeparator) {
      Warning(gsWarning, sGIFUnknownBlock);
      break;
    }
    auto frame = std::make_unique<TGIFSubImage>(&parent);
    // Add takes over the pointer, so the reference is kept for the loading that follows.
    TGIFSubImage& added = *frame;
    Add(std::move(frame));
    added.LoadFromStream(stream);
  }
  // Reached however the loop ended, with the trailer byte still unread if there was one.
  TGIFTrailer(&parent).LoadFromStream(stream);
}

// ---- the image

TGIFImage::TGIFImage() : images_(this), header_(this) {}

TGIFImage::~TGIFImage() = default;

const TGraphicClass& TGIFImage::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TGIFImage>("TGIFImage", TGraphic::ClassInfo());
  return info;
}

void TGIFImage::Clear() {
  images_.Clear();
  header_.Clear();
}

// Another GIF is copied with its frames and settings; other graphics become the single frame of an
// emptied image.
void TGIFImage::Assign(const TGraphic& source) {
  if (const auto* gif = dynamic_cast<const TGIFImage*>(&source)) {
    AssignGif(*gif);
  } else {
    Clear();
    Add(source);
  }
  Changed();
}

void TGIFImage::Assign(const TPicture& source) {
  if (source.Graphic())
    Assign(*source.Graphic());
  else
    Clear();
}

void TGIFImage::AssignGif(const TGIFImage& source) {
  if (&source == this) return;
  ReportProgress(psStarting, 0, "Copying...");
  Clear();
  // The header comes before the frames, whose SetSize would otherwise grow the empty screen step
  // by step.
  header_.Assign(source.header_);
  for (const auto& frame : source.images_) {
    auto copy = std::make_unique<TGIFSubImage>(this);
    copy->Assign(*frame);
    images_.Add(std::move(copy));
  }
  // Copied after the frames, so warnings raised while copying go to the handler this image had
  // before.
  WarningHandler = source.WarningHandler;
  paletteReduction_ = source.paletteReduction_;
  ditherKind_ = source.ditherKind_;
  paintFlags_ = source.paintFlags_;
  painterPriority_ = source.painterPriority_;
  backdropColor_ = source.backdropColor_;
  ReportProgress(psEnding, 100, "Copying...");
}

// Serves bitmaps alone; false tells the caller that the conversion is not done here. The composite
// is 24-bit because the backdrop may be a colour that the frame's table lacks.
bool TGIFImage::AssignTo(TGraphic& dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(&dest);
  if (!bitmap) return false;
  TBitmap composite(Width(), Height(), pf24bit);
  // Without a backdrop, what the frames leave unpainted is white, as in the view.
  composite.Fill(backdropColor_ == clNone ? clWhite : backdropColor_);
  Draw(composite.Canvas(), Rect(0, 0, Width(), Height()));
  bitmap->Assign(composite);
  return true;
}

// Draws the first frame, placed on the logical screen as scaled to rect. With a screen 200 wide
// and a rect 100 wide at 0, a frame at left 50 of width 100 covers 25 to 75. Both edges are scaled
// from screen positions, so rounding the left one does not move the right one.
void TGIFImage::Draw(TCanvas& canvas, const TRect& rect) const {
  if (Empty() || Width() == 0 || Height() == 0) return;
  const TGIFSubImage& frame = images_[0];
  const int64_t w = rect.Width(), h = rect.Height();
  const TRect target = Rect(static_cast<int>(rect.Left + frame.Left() * w / Width()),
                            static_cast<int>(rect.Top + frame.Top() * h / Height()),
                            static_cast<int>(rect.Left + (frame.Left() + frame.Width()) * w / Width()),
                            static_cast<int>(rect.Top + (frame.Top() + frame.Height()) * h / Height()));
  frame.Draw(canvas, target, paintFlags_ & goTransparent);
}

// The global table comes first, then that of the first frame. An image with no frames gives an
// empty palette, while frames with no table to go by raise.
TPalette TGIFImage::GetPalette() const {
  if (GlobalColorMap().Count() > 0) return GlobalColorMap().ExportPalette();
  if (Empty()) return {};
  if (images_[0].ColorMap().Count() > 0) return images_[0].ColorMap().ExportPalette();
  throw GIFException(sGIFNoColorTable);
}

// A width that would cut off a frame raises and leaves the screen as it was; anything else is
// clamped to 0..65535.
void TGIFImage::SetWidth(int width) {
  for (const auto& frame : images_)
    if (frame->Left() + frame->Width() > width) throw GIFException(sGIFImageWidthTooSmall);
  header_.SetWidth(std::clamp(width, 0, kMaxDimension));
}

void TGIFImage::SetHeight(int height) {
  for (const auto& frame : images_)
    if (frame->Top() + frame->Height() > height) throw GIFException(sGIFImageHeightTooSmall);
  header_.SetHeight(std::clamp(height, 0, kMaxDimension));
}

int TGIFImage::Add(std::unique_ptr<TGIFSubImage> frame) { return images_.Add(std::move(frame)); }

int TGIFImage::Add(const TGraphic& source) {
  auto frame = std::make_unique<TGIFSubImage>(this);
  // Filled before it is added, so a conversion that raises leaves no half-made frame in the list.
  frame->Assign(source);
  return Add(std::move(frame));
}

int TGIFImage::Add(const TPicture& source) {
  if (!source.Graphic()) throw GIFException(sGIFUnsupportedObject);
  return Add(*source.Graphic());
}

// The highest version a frame asks for, so the search can stop at gv89a. An image without frames
// has no version and raises.
TGIFVersion TGIFImage::Version() const {
  TGIFVersion version = gvUnknown;
  for (const auto& frame : images_) {
    version = std::max(version, frame->Version());
    if (version == gv89a) break;
  }
  if (version == gvUnknown) throw GIFException(sGIFUnsupportedVersion);
  return version;
}

void TGIFImage::Warn(std::string_view sender, TGIFSeverity severity, const std::string& message) const {
  if (WarningHandler) WarningHandler(sender, severity, message);
}

// The pointers belong to the frame list and hold only as long as their frames stay in it.
std::vector<TGIFFrameLink*> TGIFImage::FramesOnGlobalTable() const {
  std::vector<TGIFFrameLink*> frames;
  for (const auto& frame : images_)
    if (frame->ColorMap().Count() == 0) frames.push_back(frame.get());
  return frames;
}

// The greatest depth among the global table and the frames' own tables.
int TGIFImage::BitsPerPixel() const {
  int depth = GlobalColorMap().BitsPerPixel();
  for (const auto& frame : images_) depth = std::max(depth, frame->ColorMap().BitsPerPixel());
  return depth;
}

void TGIFImage::WriteStream(TStream& stream, const TWriteContext&) const {
  // Called for its exception: an image without frames is refused before a byte is written.
  Version();
  ReportProgress(psStarting, 0, kSaving);
  header_.SaveToStream(stream);
  for (int i = 0; i < images_.Count(); ++i) {
    images_[i].SaveToStream(stream);
    // Three frames report 33, 66 and 100 percent.
    ReportProgress(psRunning, (i + 1) * 100 / images_.Count(), kSaving);
  }
  TGIFTrailer(const_cast<TGIFImage*>(this)).SaveToStream(stream);
  ReportProgress(psEnding, 100, kSaving);
}

void TGIFImage::ReadStream(TStream& stream, const TReadContext& context) {
  Clear();
  // Stored before loading, because the size check of the frames reads its limit from here.
  readContext_ = context;
  const int64_t start = stream.Position();
  try {
    header_.LoadFromStream(stream);
    images_.LoadFromStream(stream, *this);
  } catch (...) {
    // A failed read puts the stream back where it stood, so the caller can try another format, and
    // leaves the image empty instead of half loaded.
    stream.SetPosition(start);
    Clear();
    throw;
  }
  Changed();
}

void TGIFImage::SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const {
  TMemoryStream stream;
  try {
    SaveToStream(stream);
  } catch (const Exception&) {
    throw GIFException(sGIFClipboardFailed);
  }
  format = CF_GIF();
  // The results are set after the save has succeeded; the bytes are moved out of the stream, not
  // copied.
  data = stream.TakeBytes();
  palette = GlobalColorMap().ExportPalette();
}

void TGIFImage::ReadClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette& palette,
                                    const TReadContext& context) {
  if (format == CF_GIF()) {
    TMemoryStream stream(data);
    LoadFromStream(stream, context);
  } else if (format == CF_BITMAP || format == CF_DIB) {
    // A plain bitmap is decoded by TBitmap and then becomes the image's single frame.
    TBitmap bitmap;
    bitmap.LoadFromClipboardFormat(format, data, palette, context);
    Assign(bitmap);
  } else {
    throw GIFException(sGIFUnsupportedClipboardFormat);
  }
}

void TGIFImage::ReportProgress(TProgressStage stage, int percentDone, const std::string& message) const {
  // Progress reports are notifications and do not change the image.
  const_cast<TGIFImage*>(this)->Progress(stage, percentDone, message);
}

}  // namespace kolbrix::formats
