/*
 * Keeps a PNG image as a list of chunks in file order, and reads, writes, draws, edits and
 * converts it. The header chunk comes first and owns the decoded planes, so methods fetch it
 * before touching pixels and either return quietly or throw when there is none. Reading fills the
 * list, decodes the pixels at the first IDAT and then applies an embedded colour profile; writing
 * saves the chunks in list order. TransparencyMode sorts the image into opaque, key colour or
 * blended, and drawing, bitmap conversion and GetOpacity follow that choice, reading pixels
 * through a row-based sampler. The gamma tables tie reading to writing: one maps samples on the
 * way in, its inverse on the way out.
 */
#include "formats/png/PngCodec.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "formats/codecs/ExifOrientation.h"
#include "formats/codecs/IccProfiles.h"
#include "formats/core/Bitmap.h"
#include "formats/core/ByteOrder.h"
#include "formats/core/Canvas.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngImageData.h"

namespace kolbrix::formats {

namespace {

// Bit 5 of an ASCII letter is set in lower case, and PNG marks chunks a reader may ignore with a
// lower-case first letter: 'I' (0x49) is critical, 't' (0x74) is not.
bool IsCritical(const TChunkName& name) { return (name[0] & 0x20) == 0; }

// Picks the bitmap format for AssignTo. Blending needs 24 bits whatever the depth, 2-bit samples
// widen to 4 bits, and 8- or 16-bit grey becomes 24-bit like true colour. A combination that
// matches no case falls out of the switch and throws.
TPixelFormat AssignedPixelFormat(const TChunkIHDR& header, TPNGTransparency mode) {
  if (mode == ptBlended) return pf24bit;
  switch (header.BitDepth) {
    case 1: return pf1bit;
    case 2:
    case 4: return pf4bit;
    case 8:
    case 16:
      if (header.ColorType == 0 || header.ColorType == 2) return pf24bit;
      if (header.ColorType == 3) return pf8bit;
      break;
  }
  throw Exception("This \"Portable Network Graphics\" image cannot be converted to a bitmap.");
}

std::array<uint8_t, 256> FullyOpaque() {
  std::array<uint8_t, 256> alpha;
  alpha.fill(255);
  return alpha;
}

// Pads the table to 256 entries so that an index of up to 8 bits stays inside it, even when the
// image's palette is shorter.
TPalette FullPalette(TPalette palette) {
  palette.resize(256);
  return palette;
}

// What drawing needs to know of one image pixel: its colour and how opaque it is.
struct TSourcePixel {
  // Blue comes first, matching the byte order of 24-bit rows, so At can fill the struct straight
  // from three consecutive bytes.
  uint8_t Blue, Green, Red, Alpha;
};

// Reads pixels of the planes with the opacity drawing gives them.
class TPixelSampler {
 public:
  // The image must have a header, since it is dereferenced unchecked, and must outlive the
  // sampler, which keeps a reference to that header. The mode should be the image's own
  // TransparencyMode, because the key lookup relies on a tRNS chunk being there.
  TPixelSampler(const TPNGObject& image, TPNGTransparency mode)
      : header_(*image.Header()),
        mode_(mode),
        palette_(FullPalette(header_.ColorPlane().GetPalette())),
        bits_(header_.ColorPlaneBits()) {
    if (const TChunktRNS* trns = image.FindChunk<TChunktRNS>()) trns_ = trns->AlphaTable;
    // Has to follow the copy of the alpha table, as the key is worked out from trns_.
    if (mode == ptKeyColor) PrepareKey(image.GammaTable());
  }

  // Must be called before At, and again for each new row. A null alpha_ or low_ tells the other
  // methods that the image lacks that plane.
  void SetRow(uint32_t y) {
    color_ = header_.ColorPlane().ScanLine(static_cast<int>(y));
    alpha_ = header_.HasAlphaPlane() ? header_.AlphaRow(y) : nullptr;
    low_ = header_.HasLowBytePlane() ? header_.LowByteRow(y) : nullptr;
  }

  TSourcePixel At(uint32_t x) const {
    if (bits_ == 24) {
      const uint8_t* c = color_ + 3 * size_t{x};
      // True colour has no palette index, so 0 is passed; without an alpha plane or key it reads
      // trns_[0], which is 255 when there is no tRNS chunk.
      return {c[0], c[1], c[2], Opacity(x, 0)};
    }
    const unsigned index = PackedSample(color_, x, bits_);
    if (header_.ColorType == 4) {  // grey and alpha: the grey byte itself is drawn
      const uint8_t grey = static_cast<uint8_t>(index);
      return {grey, grey, grey, alpha_[x]};
    }
    const TPaletteEntry& entry = palette_[index];
    return {entry.peBlue, entry.peGreen, entry.peRed, Opacity(x, index)};
  }

 private:
  // The key test comes first, then the alpha plane, then the per-index table. An opaque image has
  // neither key nor alpha plane and no tRNS chunk, so it ends at the table's default of 255.
  uint8_t Opacity(uint32_t x, unsigned index) const {
    if (mode_ == ptKeyColor) return IsKey(x, index) ? 0 : 255;
    if (alpha_) return alpha_[x];
    return trns_[index];
  }

  // Key pixels are compared in full, low bytes of 16-bit samples included.
  bool IsKey(uint32_t x, unsigned index) const {
    switch (header_.ColorType) {
      // The colour plane holds the high byte of a 16-bit grey sample: 0x12 there with 0x34 in the
      // low plane compares as 0x1234.
      case 0: return (header_.BitDepth == 16 ? (index << 8 | low_[x]) : index) == keySample_[0];
      case 2:
        for (int channel = 0; channel < 3; ++channel) {
          // Channels count red, green, blue while the row stores blue, green, red. For x = 4, red
          // is at offset 14 and blue at 12.
          const size_t offset = 3 * size_t{x} + 2 - channel;
          if (color_[offset] != keyHigh_[channel] || (low_ && low_[offset] != keyLow_[channel])) return false;
        }
        return true;
      default: return index == keySample_[0];
    }
  }

  // Turns the raw tRNS bytes into the values IsKey compares with. An RGB key goes through the
  // gamma table, as in KeyColor; a grey key stays a plain sample value.
  void PrepareKey(const TGammaTable& gamma) {
    const auto sample = [&](int channel) {
      // Samples are two bytes, high byte first: 0x01 0x2C gives 300.
      return static_cast<unsigned>(trns_[2 * channel] << 8 | trns_[2 * channel + 1]);
    };
    switch (header_.ColorType) {
      case 0:
        // a 2-bit grey value v is held as v × 5
        keySample_[0] = sample(0) * (header_.BitDepth == 2 ? 5 : 1);
        break;
      case 2:
        for (int channel = 0; channel < 3; ++channel) {
          const unsigned value = sample(channel);
          keyHigh_[channel] = gamma[header_.BitDepth == 16 ? value >> 8 : value & 0xFF];
          keyLow_[channel] = gamma[value & 0xFF];
        }
        break;
      // In key mode a palette image has exactly one zero in the table, so the search finds it and
      // its position is the key's palette index.
      default: keySample_[0] = static_cast<unsigned>(std::find(trns_.begin(), trns_.end(), 0) - trns_.begin()); break;
    }
  }

  // Members are initialised in this order; palette_ and bits_ are built from header_, so it must
  // stay ahead of them.
  const TChunkIHDR& header_;
  const TPNGTransparency mode_;
  const TPalette palette_;
  const int bits_;
  // Starts opaque so that images without a tRNS chunk read 255 for every index.
  std::array<uint8_t, 256> trns_ = FullyOpaque();
  unsigned keySample_[1] = {0};
  // Held as red, green, blue, unlike the rows they are compared with.
  uint8_t keyHigh_[3] = {0, 0, 0};
  uint8_t keyLow_[3] = {0, 0, 0};
  const uint8_t* color_ = nullptr;
  const uint8_t* alpha_ = nullptr;
  const uint8_t* low_ = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPNGObject

TPNGObject::TPNGObject() { ResetGamma(); }

// Defined here because the class's header only declares TChunk, and destroying the chunk list
// needs the complete type.
TPNGObject::~TPNGObject() = default;

const TGraphicClass& TPNGObject::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TPNGObject>("TPNGObject", TGraphic::ClassInfo());
  return info;
}

// Destroys the header with its planes, so pointers and references obtained from Header, FindChunk
// or AddChunk end here. Gamma tables and write settings stay as they are.
void TPNGObject::Clear() { chunks_.clear(); }

// An iCCP chunk: the profile's name, a zero byte, the compression method and the zlib data. The
// pixels of a true-colour picture are converted, the palette of a palette picture.
void TPNGObject::ApplyColourProfile() {
  TChunkIHDR* header = Header();
  if (!header) return;
  TBitmap& plane = header->ColorPlane();
  // A plane of fewer bits counts as a palette picture whenever its palette is not empty, whatever
  // the colour type says.
  const bool palette = plane.PixelFormat() != pf24bit && !plane.GetPalette().empty();
  if (plane.PixelFormat() != pf24bit && !palette) return;
  for (const auto& chunk : chunks_) {
    if (chunk->NameText() != "iCCP") continue;
    const std::vector<uint8_t>& data = chunk->Data();
    const auto end = std::find(data.begin(), data.end(), 0);
    std::string text;
    // Needs the zero byte, the method byte and at least one byte of data; a name without a zero
    // gives a distance of 0 and stops here before the iterator is dereferenced. With a 3-letter
    // name in a 12-byte chunk, the data start at offset 5 and are 7 bytes long.
    if (data.end() - end <= 2 ||
        !InflateText(&*end + 2, static_cast<size_t>(data.end() - end - 2), readContext_.TextChunkLimit, text))
      return;
    const std::vector<uint8_t> profile(text.begin(), text.end());
    // The first iCCP chunk decides; later ones are not looked at.
    if (!palette) return ConvertToSrgb(plane, profile);
    TPalette colours = plane.GetPalette();
    ConvertToSrgb(colours, profile);
    plane.SetPalette(colours);
    return;
  }
}

// The first eXIf chunk decides; without one the result is 1, Exif's value for an upright picture.
int TPNGObject::Orientation() const {
  for (const auto& chunk : chunks_)
    if (chunk->NameText() == "eXIf") return ExifOrientation(chunk->Data().data(), chunk->Data().size());
  return 1;
}

// Null when the list is empty or does not start with a header chunk. The pointer is not const, so
// const methods can reach writable planes through it.
TChunkIHDR* TPNGObject::Header() const {
  return chunks_.empty() ? nullptr : dynamic_cast<TChunkIHDR*>(chunks_.front().get());
}

TChunkIHDR& TPNGObject::RequireHeader() const {
  TChunkIHDR* header = Header();
  if (!header) throw EPNGHeaderNotPresent();
  return *header;
}

// The returned reference survives later additions, because growing the list moves the owning
// pointers and not the chunks. The order of calls becomes the order in the file, so the header
// must go in first.
TChunk& TPNGObject::AddChunk(std::unique_ptr<TChunk> chunk) {
  chunks_.push_back(std::move(chunk));
  return *chunks_.back();
}

int TPNGObject::GetWidth() const { return Header() ? static_cast<int>(Header()->Width) : 0; }

int TPNGObject::GetHeight() const { return Header() ? static_cast<int>(Header()->Height) : 0; }

// Makes both tables the identity, so that values from an earlier image do not carry over into one
// without a gAMA chunk.
void TPNGObject::ResetGamma() {
  std::iota(gamma_.begin(), gamma_.end(), 0);
  inverseGamma_ = gamma_;
}

void TPNGObject::SetGamma(uint32_t gamma) {
  // Zero would divide by zero in the exponent below.
  if (gamma == 0) return;
  // A value of 45455 gives an exponent of about 1 and leaves samples almost unchanged; 100000
  // gives 1 / 2.2, which lifts sample 64 to 136.
  const double exponent = 1.0 / (gamma / 100000.0 * 2.2);
  for (int i = 0; i < 256; ++i) {
    // nearbyint rounds halves to even
    gamma_[i] = static_cast<uint8_t>(std::clamp(std::nearbyint(255.0 * std::pow(i / 255.0, exponent)), 0.0, 255.0));
    // When several samples share a screen value, the highest wins because i ascends. Screen values
    // that no sample reaches keep their earlier entry: at 100000, sample 1 maps to 21, so 1 to 20
    // stay as ResetGamma left them.
    inverseGamma_[gamma_[i]] = static_cast<uint8_t>(i);
  }
}

// Replaces the current image. The context is stored before the first chunk loads, since the chunks
// belong to this object and the profile step reads its text limit. An exception leaves the chunks
// added so far in the list.
void TPNGObject::ReadStream(TStream& stream, const TReadContext& context) {
  Clear();
  readContext_ = context;
  ResetGamma();
  uint8_t signature[8];
  if (stream.Read(signature, 8) != 8 || !std::equal(signature, signature + 8, kPngSignature))
    throw EPNGInvalidFileHeader();
  bool imageDecoded = false;
  for (;;) {
    uint8_t head[8];
    if (stream.Read(head, 8) != 8) throw EPngUnexpectedEnd();
    const uint32_t length = Be32(head);
    const TChunkName name{static_cast<char>(head[4]), static_cast<char>(head[5]), static_cast<char>(head[6]),
                          static_cast<char>(head[7])};
    // Comes before the skipping below, so that a cHRM or unknown chunk cannot stand in for the
    // header.
    if (chunks_.empty() && name != MakeChunkName("IHDR")) throw EPNGIHDRNotFirst();
    // After the first IDAT has loaded, further ones are passed over, so the pixels are decoded
    // once and a single IDAT chunk is kept.
    if (name == MakeChunkName("cHRM") || (name == MakeChunkName("IDAT") && imageDecoded)) {
      // The extra 4 bytes are the chunk's CRC. The sum is made in 64 bits, as a length of
      // 0xFFFFFFFF would wrap to 3 in 32.
      if (static_cast<uint64_t>(stream.Remaining()) < uint64_t{length} + 4) throw EPngUnexpectedEnd();
      stream.Seek(int64_t{length} + 4, soCurrent);
      continue;
    }
    // An unknown chunk that is not critical goes on into the list and is saved again with the
    // others.
    if (!TChunk::IsRegistered(name) && IsCritical(name)) throw EPNGUnknownCriticalChunk();
    // The chunk joins the list before it loads, so a lookup through its owner during loading can
    // already find it.
    TChunk& chunk = AddChunk(TChunk::Create(*this, name));
    const bool goOn = chunk.LoadFromStream(stream, name, length);
    imageDecoded = imageDecoded || name == MakeChunkName("IDAT");
    // A chunk may end the reading early without an error; what counts then is whether an IDAT was
    // loaded.
    if (!goOn || name == MakeChunkName("IEND")) break;
  }
  if (!imageDecoded) throw EPNGNoImageData();
  // Waits until the loop is done, because it converts decoded pixels or the finished palette.
  ApplyColourProfile();
  Changed();
}

void TPNGObject::ReadImageData(TStream& stream, uint32_t firstLength) {
  // The qualifier picks the free function; the bare name would find this method again. The gamma
  // table is used as it stands now, so a gAMA chunk has to be handled before the image data.
  formats::ReadImageData(stream, firstLength, RequireHeader(), gamma_);
}

void TPNGObject::WriteImageData(TStream& stream) const {
  // The inverse table takes stored values back to file samples. The cast of the limit cannot see a
  // negative number, since SetIdatDataLimit raises small values to 65535.
  const TImageDataLayout layout{
      &inverseGamma_, rowFilters_, interlaceKind_ == imAdam7, deflateLevel_, static_cast<size_t>(idatDataLimit_),
      threads_};
  formats::WriteImageData(stream, RequireHeader(), layout);
}

void TPNGObject::WriteStream(TStream& stream, const TWriteContext&) const {
  // Checked before the signature, so an empty object throws without writing a byte.
  RequireHeader();
  stream.WriteBuffer(kPngSignature, 8);
  for (const auto& chunk : chunks_) chunk->SaveToStream(stream);
}

void TPNGObject::Assign(const TGraphic& source) {
  // Clear below would destroy the source's own chunks.
  if (&source == this) return;
  if (source.InheritsFrom(ClassInfo())) {
    const auto& other = static_cast<const TPNGObject&>(source);
    Clear();
    // New chunks are made with this object as owner and then take over the contents, front to
    // back, so the header is again first.
    for (const auto& chunk : other.chunks_) AddChunk(TChunk::Create(*this, chunk->Name())).Assign(*chunk);
    interlaceKind_ = other.interlaceKind_;
    idatDataLimit_ = other.idatDataLimit_;
    deflateLevel_ = other.deflateLevel_;
    rowFilters_ = other.rowFilters_;
    // The copied planes hold samples already mapped by these tables, and writing needs the
    // matching inverse.
    gamma_ = other.gamma_;
    inverseGamma_ = other.inverseGamma_;
    Changed();
  } else if (source.InheritsFrom(TBitmap::ClassInfo())) {
    const auto& bitmap = static_cast<const TBitmap&>(source);
    BuildFromBitmap(bitmap, bitmap.Transparent(), bitmap.TransparentColor());
    Changed();
  } else {
    TGraphic::Assign(source);
  }
}

// Builds the chunks in the order IHDR, PLTE, tRNS, IDAT, IEND, leaving out PLTE for true colour
// and tRNS without a usable key. An empty bitmap leaves an empty object. Callers report the change
// themselves.
void TPNGObject::BuildFromBitmap(const TBitmap& bitmap, bool transparent, TColor transparentColor) {
  Clear();
  ResetGamma();
  if (bitmap.Empty()) return;
  // A picture the reader refuses is not written either.
  if (static_cast<uint32_t>(bitmap.Width()) > kMostPngSide ||
      static_cast<uint32_t>(std::abs(bitmap.Height())) > kMostPngSide)
    throw EPNGSizeExceeds();
  const TPixelFormat format = bitmap.PixelFormat();
  const bool indexed = IsIndexed(format);
  auto header = std::make_unique<TChunkIHDR>(*this);
  header->Width = static_cast<uint32_t>(bitmap.Width());
  header->Height = static_cast<uint32_t>(std::abs(bitmap.Height()));
  header->ColorType = indexed ? 3 : 2;
  // Indexed bitmaps keep their depth, so 4 bits per pixel give depth 4; other formats are stored
  // as 8 bits per channel.
  header->BitDepth = static_cast<uint8_t>(indexed ? TBitmap::BitsPerPixel(format) : 8);
  // Colour types 2 and 3 of 8 bits or fewer have no planes beside the colour plane, which shares
  // the bitmap's pixels.
  TBitmap& plane = header->ColorPlane();
  plane.Assign(bitmap);
  // The key is carried by the tRNS chunk below, not by the plane.
  plane.SetTransparent(false);
  if (indexed) {
    TPalette table = bitmap.GetPalette();
    // The palette gets one entry for each possible index, 16 at depth 4, so no pixel can point
    // past it.
    table.resize(size_t{1} << header->BitDepth);
    plane.SetPalette(table);
  } else {
    plane.SetPixelFormat(pf24bit);
  }
  const TPalette table = plane.GetPalette();
  AddChunk(std::move(header));
  if (indexed) static_cast<TChunkPLTE&>(AddChunk(std::make_unique<TChunkPLTE>(*this))).SetCount(int(table.size()));
  if (transparent) {
    const TColor color = transparentColor & 0xFFFFFF;
    if (!indexed) {
      auto trns = std::make_unique<TChunktRNS>(*this);
      trns->SetLength(6);
      // Three 16-bit samples with a zero high byte: red 255, green 0, blue 128 become 0, 255, 0,
      // 0, 0, 128.
      trns->AlphaTable = {0, GetRValue(color), 0, GetGValue(color), 0, GetBValue(color)};
      AddChunk(std::move(trns));
    } else {
      const auto match = std::find_if(table.begin(), table.end(),
                                      [color](const TPaletteEntry& e) { return PaletteColor(e) == color; });
      // A colour that is not in the palette leaves nothing to make transparent.
      if (match != table.end()) {
        const size_t k = static_cast<size_t>(match - table.begin());
        auto trns = std::make_unique<TChunktRNS>(*this);
        // The chunk needs to reach only as far as the key entry: k = 3 gives length 4. With
        // duplicate colours the first entry is the one made transparent.
        trns->SetLength(k + 1);
        trns->AlphaTable[k] = 0;
        AddChunk(std::move(trns));
      }
    }
  }
  AddChunk(std::make_unique<TChunkIDAT>(*this));
  AddChunk(std::make_unique<TChunkIEND>(*this));
}

bool TPNGObject::AssignTo(TGraphic& dest) const {
  if (!dest.InheritsFrom(TBitmap::ClassInfo())) return TGraphic::AssignTo(dest);
  auto& bitmap = static_cast<TBitmap&>(dest);
  const TChunkIHDR* header = Header();
  // Empties the destination first, so it is left empty when there is no header or the format below
  // is refused.
  bitmap.Assign(TBitmap());
  if (!header) return true;
  const TPNGTransparency mode = TransparencyMode();
  const TPixelFormat format = AssignedPixelFormat(*header, mode);
  // Blended images always have pf24bit here, so the other branch sees opaque images and indexed
  // ones with a key.
  if (format == pf24bit && mode != ptNone) {
    // What the image leaves unpainted is white, as in the view.
    DrawOntoWhite(*this, bitmap);
  } else {
    bitmap.Assign(header->ColorPlane());
    bitmap.SetPixelFormat(format);
    // The key pixels of an indexed image are those of one palette entry: it becomes white.
    if (mode == ptKeyColor) {
      TPalette palette = bitmap.GetPalette();
      // A grey key sample can lie beyond the palette; then there is no entry to change.
      if (const size_t index = KeyIndex(); index < palette.size()) {
        palette[index] = {255, 255, 255, 0};
        bitmap.SetPalette(palette);
      }
    }
  }
  const TColor key = KeyColor();
  if (mode == ptKeyColor && key != clNone) {
    bitmap.SetTransparentColor(key);
    bitmap.SetTransparent(true);
  } else {
    bitmap.SetTransparent(false);
  }
  return true;
}

// An alpha plane outranks a tRNS chunk. Outside palette images a tRNS chunk means a key colour.
TPNGTransparency TPNGObject::TransparencyMode() const {
  const TChunkIHDR* header = Header();
  if (!header) return ptNone;
  if (header->HasAlphaPlane()) return ptBlended;
  const TChunktRNS* trns = FindChunk<TChunktRNS>();
  if (!trns) return ptNone;
  if (header->ColorType != 3) return ptKeyColor;
  // One fully transparent entry is a key colour; any other alpha values need blending.
  const auto& alpha = trns->AlphaTable;
  // Alphas 255, 255, 0 give a key; 255, 128, 0 or a lone 128 need blending. A table with nothing
  // below 255 is also treated as blended.
  const auto notOpaque = std::count_if(alpha.begin(), alpha.end(), [](uint8_t a) { return a != 255; });
  return notOpaque == 1 && std::count(alpha.begin(), alpha.end(), 0) == 1 ? ptKeyColor : ptBlended;
}

TColor TPNGObject::KeyColor() const {
  if (TransparencyMode() != ptKeyColor) return clNone;
  const TChunkIHDR& header = *Header();
  if (header.ColorType == 2) {
    const TChunktRNS& trns = *FindChunk<TChunktRNS>();
    uint8_t rgb[3];
    for (int channel = 0; channel < 3; ++channel) {
      const uint16_t value = trns.KeySample(channel);
      // At 16 bits the high byte stands for the channel, so 0x80FF is looked up as 0x80.
      rgb[channel] = gamma_[header.BitDepth == 16 ? value >> 8 : value & 0xFF];
    }
    return RGB(rgb[0], rgb[1], rgb[2]);
  }
  const TPalette table = header.ColorPlane().GetPalette();
  const size_t index = KeyIndex();
  // An index outside the palette yields clNone, and AssignTo then leaves the bitmap without a
  // transparent colour.
  return index < table.size() ? PaletteColor(table[index]) : clNone;
}

// Call it only in ptKeyColor mode and not for colour type 2, as header and tRNS chunk are
// dereferenced unchecked.
size_t TPNGObject::KeyIndex() const {
  const TChunkIHDR& header = *Header();
  const TChunktRNS& trns = *FindChunk<TChunktRNS>();
  if (header.ColorType == 0) {
    const uint16_t value = trns.KeySample(0);
    // Follows what the colour plane holds: the high byte at 16 bits, and v × 5 at 2 bits, so 2
    // becomes 10.
    return header.BitDepth == 16 ? value >> 8 : header.BitDepth == 2 ? value * 5u : value;
  }
  return static_cast<size_t>(std::find(trns.AlphaTable.begin(), trns.AlphaTable.end(), 0) - trns.AlphaTable.begin());
}

// Opaque images go to the canvas's own stretching. The others are clipped to the canvas and
// blended pixel by pixel, taking the nearest source pixel at or before each position.
void TPNGObject::Draw(TCanvas& canvas, const TRect& rect) const {
  const TChunkIHDR* header = Header();
  if (!header) return;
  const TPNGTransparency mode = TransparencyMode();
  const int width = GetWidth();
  const int height = GetHeight();
  if (mode == ptNone) {
    canvas.StretchBitmap(rect, header->ColorPlane(), Rect(0, 0, width, height));
    return;
  }
  // Puts mirrored corners in order, so the divisions below have a positive width and height.
  const TRect target = Normalized(rect);
  if (target.IsEmpty()) return;
  TBitmap& surface = canvas.Target();
  const TRect visible = Intersect(target, Rect(0, 0, surface.Width(), surface.Height()));
  if (visible.IsEmpty()) return;
  // Only the visible part of the canvas is blended: in place on a 24-bit canvas, else in a work
  // bitmap of its size, so that a large picture is not held twice more while it is drawn.
  const bool inPlace = surface.PixelFormat() == pf24bit;
  TBitmap work;
  const TRect workRect = Rect(0, 0, visible.Width(), visible.Height());
  if (!inPlace) {
    work.Assign(TBitmap(visible.Width(), visible.Height(), pf24bit));
    // The work bitmap starts with what the canvas shows, because partly opaque pixels mix with it
    // and skipped pixels are copied back unchanged.
    work.Canvas().CopyRect(workRect, canvas, visible);
  }
  // Source columns are the same for each row, so they are computed once. The offset counts from
  // the unclipped target: with target.Left = -20, a target 200 wide and an image 100 wide, the
  // first visible column reads source column 10. The product is 64-bit to avoid overflow.
  std::vector<uint32_t> sourceColumn(static_cast<size_t>(visible.Width()));
  for (int x = 0; x < visible.Width(); ++x)
    sourceColumn[static_cast<size_t>(x)] =
        static_cast<uint32_t>(int64_t{visible.Left + x - target.Left} * width / target.Width());
  TPixelSampler sampler(*this, mode);
  for (int y = 0; y < visible.Height(); ++y) {
    sampler.SetRow(static_cast<uint32_t>(int64_t{visible.Top + y - target.Top} * height / target.Height()));
    uint8_t* out = inPlace ? surface.ScanLine(visible.Top + y) + 3 * size_t(visible.Left) : work.ScanLine(y);
    for (int x = 0; x < visible.Width(); ++x, out += 3) {
      const TSourcePixel pixel = sampler.At(sourceColumn[static_cast<size_t>(x)]);
      if (pixel.Alpha == 0) continue;
      if (pixel.Alpha == 255) {
        out[0] = pixel.Blue;
        out[1] = pixel.Green;
        out[2] = pixel.Red;
      } else {
        out[0] = BlendSample(pixel.Blue, out[0], pixel.Alpha);
        out[1] = BlendSample(pixel.Green, out[1], pixel.Alpha);
        out[2] = BlendSample(pixel.Red, out[2], pixel.Alpha);
      }
    }
  }
  if (!inPlace) canvas.CopyRect(visible, work.Canvas(), workRect);
}

// Works for opaque images too, which come out as 255 throughout. The grey palette makes each
// stored index show as its own opacity.
void TPNGObject::GetOpacity(TBitmap& opacity) const {
  RequireHeader();
  opacity.Assign(TBitmap(GetWidth(), GetHeight(), pf8bit));
  opacity.SetPalette(GreyPalette(256));
  TPixelSampler sampler(*this, TransparencyMode());
  for (int y = 0; y < GetHeight(); ++y) {
    sampler.SetRow(static_cast<uint32_t>(y));
    uint8_t* out = opacity.ScanLine(y);
    for (int x = 0; x < GetWidth(); ++x) out[x] = sampler.At(static_cast<uint32_t>(x)).Alpha;
  }
}

TPalette TPNGObject::GetPalette() const { return Header() ? Header()->ColorPlane().GetPalette() : TPalette{}; }

// Keeps the table's size: 4 colours given to a 16-entry palette replace the first 4, and surplus
// colours are dropped. An image without a palette ignores the call.
void TPNGObject::SetPalette(const TPalette& palette) {
  TBitmap& plane = RequireHeader().ColorPlane();
  TPalette table = plane.GetPalette();
  if (table.empty()) return;
  std::copy_n(palette.begin(), std::min(palette.size(), table.size()), table.begin());
  plane.SetPalette(table);
  Changed();
}

void TPNGObject::SetWidth(int width) {
  TChunkIHDR& header = RequireHeader();
  // The same upper limit as in BuildFromBitmap, so a resized picture stays within what that method
  // accepts.
  if (width < 1 || static_cast<uint32_t>(width) > kMostPngSide) throw EPNGInvalidNewSize();
  header.Resize(static_cast<uint32_t>(width), header.Height);
  Changed();
}

void TPNGObject::SetHeight(int height) {
  TChunkIHDR& header = RequireHeader();
  if (height < 1 || static_cast<uint32_t>(height) > kMostPngSide) throw EPNGInvalidNewSize();
  header.Resize(header.Width, static_cast<uint32_t>(height));
  Changed();
}

TColor TPNGObject::GetPixel(int x, int y) const {
  // An empty object has width and height 0, so this also guards the Header dereference below.
  if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return 0;
  return Header()->ColorPlane().GetPixelColor(x, y);
}

void TPNGObject::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
  TChunkIHDR& header = *Header();
  if (header.ColorType != 3) {
    // Goes to the colour plane alone; an alpha plane keeps its value for the pixel.
    header.ColorPlane().SetPixelColor(x, y, color);
    return;
  }
  // Only the entries the palette chunk holds may be used.
  TPalette table = header.ColorPlane().GetPalette();
  const TChunkPLTE* palette = FindChunk<TChunkPLTE>();
  // With 16 entries in the table and a count of 10, the nearest colour is sought among indices 0
  // to 9.
  if (palette && palette->Count() > 0 && static_cast<size_t>(palette->Count()) < table.size())
    table.resize(static_cast<size_t>(palette->Count()));
  StorePackedSample(header.ColorPlane().ScanLine(y), static_cast<size_t>(x), header.ColorPlaneBits(),
                    static_cast<unsigned>(NearestPaletteIndex(table, color)));
}

void TPNGObject::SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const {
  RequireHeader();
  TBitmap bitmap;
  // The clipboard gets a flattened picture: transparency is painted over white and not passed on.
  DrawOntoWhite(*this, bitmap);
  bitmap.SaveToClipboardFormat(format, data, palette);
}

void TPNGObject::ReadClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette& palette,
                                     const TReadContext& context) {
  TBitmap bitmap;
  bitmap.LoadFromClipboardFormat(format, data, palette, context);
  // Clipboard pictures come in without a key, so no tRNS chunk is made and the colour argument is
  // not used.
  BuildFromBitmap(bitmap, false, clNone);
  Changed();
}

}  // namespace kolbrix::formats
