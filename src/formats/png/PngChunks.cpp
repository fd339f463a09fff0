/*
 * Turns the chunks of a PNG file into typed objects and back. TChunk::Create picks a class by
 * name, LoadFromStream checks length and CRC and decodes the fields, and SaveToStream writes what
 * BuildData makes of them. The header has to be loaded first, since it makes the planes that the
 * palette and the image data fill through the owner. Palettes are mapped through the gamma table
 * as it stands when they load, so the order of gAMA and PLTE matters. Image data are the
 * exception: their chunk keeps no bytes and leaves both directions to the owner.
 */
#include "formats/png/PngChunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "formats/core/ByteOrder.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"
#include "formats/png/PngErrors.h"

namespace kolbrix::formats {

namespace {

// The count may not exceed the 256 halftone entries; the caller passes 1 << bits with at most 8
// bits, so 2, 16 or 256.
TPalette HalftonePrefix(int count) {
  const TPalette& halftone = HalftonePalette256();
  return TPalette(halftone.begin(), halftone.begin() + count);
}

// The grey levels of a colour plane of bits bits per pixel, through the gamma table.
TPalette GreyRamp(int bits, const TGammaTable& gamma) {
  const int count = 1 << bits;
  TPalette ramp(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Spreads the indexes evenly over 0 to 255, rounding to nearest: with 4 bits, index 1 gives
    // (255 + 7) / 15 = 17 and index 15 gives 255. One bit gives just 0 and 255.
    const uint8_t level = gamma[static_cast<size_t>((i * 255 + (count - 1) / 2) / (count - 1))];
    ramp[static_cast<size_t>(i)] = {level, level, level, 0};
  }
  return ramp;
}

// There is no case for 2 bits because ColorPlaneBits has already widened them to 4.
TPixelFormat PlaneFormat(int bits) {
  switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    default: return pf24bit;
  }
}

// Appends to out, so a caller can put its own prefix there first. On failure out keeps the
// enlarged size with unusable bytes at its end, and the caller has to drop it.
bool DeflateText(const std::string& text, int level, std::vector<uint8_t>& out) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  const size_t start = out.size();
  out.resize(start + size);
  if (compress2(out.data() + start, &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                level) != Z_OK)
    return false;
  // compress2 has replaced the bound in size with the bytes it really wrote, so this cuts off the
  // unused tail.
  out.resize(start + size);
  return true;
}

using TChunkFactory = std::unique_ptr<TChunk> (*)(TPngChunkOwner&);

// One instance per class gives every table entry the same plain function pointer type, although
// the constructors belong to different classes.
template <typename T>
std::unique_ptr<TChunk> MakeChunk(TPngChunkOwner& owner) {
  return std::make_unique<T>(owner);
}

struct TChunkClass {
  TChunkName Name;
  TChunkFactory Create;
};

// The chunk classes, in the order they are registered.
constexpr TChunkClass kChunkClasses[] = {
    {MakeChunkName("IEND"), MakeChunk<TChunkIEND>}, {MakeChunkName("IHDR"), MakeChunk<TChunkIHDR>},
    {MakeChunkName("IDAT"), MakeChunk<TChunkIDAT>}, {MakeChunkName("PLTE"), MakeChunk<TChunkPLTE>},
    {MakeChunkName("gAMA"), MakeChunk<TChunkgAMA>}, {MakeChunkName("tRNS"), MakeChunk<TChunktRNS>},
    {MakeChunkName("pHYs"), MakeChunk<TChunkpHYs>}, {MakeChunkName("tIME"), MakeChunk<TChunktIME>},
    {MakeChunkName("tEXt"), MakeChunk<TChunktEXt>}, {MakeChunkName("zTXt"), MakeChunk<TChunkzTXt>},
};

// Names are compared byte for byte, so case counts. The pointer returned leads into the constant
// table and stays valid.
const TChunkClass* FindChunkClass(const TChunkName& name) {
  for (const TChunkClass& entry : kChunkClasses)
    if (entry.Name == name) return &entry;
  return nullptr;
}

}  // namespace

// Appends to text, and the limit counts whatever text held before. On a false return text may hold
// the part that was expanded before the error, so the caller must clear it.
bool InflateText(const uint8_t* data, size_t size, size_t limit, std::string& text) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  std::vector<uint8_t> buffer(64 * 1024);
  int code = Z_OK;
  // Input that ends too early makes inflate report a buffer error once it can no longer advance,
  // which ends the loop and yields false.
  while (code == Z_OK) {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    code = inflate(&z, Z_NO_FLUSH);
    text.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
    // Checked after each 64 KB block, so text overshoots the limit by one block at most before the
    // data are refused. The zlib state has no destructor and must be released before the throw.
    if (text.size() > limit) {
      inflateEnd(&z);
      throw EPNGDecompressionBomb();
    }
  }
  inflateEnd(&z);
  return code == Z_STREAM_END;
}

// ---------------------------------------------------------------------------------------------
// TChunk

TChunk::TChunk(TPngChunkOwner& owner, const TChunkName& name) : name_(name), owner_(owner) {}

// A plain TChunk takes the name it is given, while the registered classes set their own name in
// the constructor.
std::unique_ptr<TChunk> TChunk::Create(TPngChunkOwner& owner, const TChunkName& name) {
  if (const TChunkClass* entry = FindChunkClass(name)) return entry->Create(owner);
  return std::make_unique<TChunk>(owner, name);
}

bool TChunk::IsRegistered(const TChunkName& name) { return FindChunkClass(name) != nullptr; }

// Compares the exact run-time classes, not just a common base. The static_casts in the Assign
// overrides rely on this, so each calls TChunk::Assign before it casts.
void TChunk::RequireSameClass(const TChunk& source) const {
  if (typeid(source) != typeid(*this)) throw EPngError(kPngIncompatibleChunks);
}

// The owner is not copied: the chunk stays with its own image.
void TChunk::Assign(const TChunk& source) {
  RequireSameClass(source);
  name_ = source.name_;
  data_ = source.data_;
}

bool TChunk::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  name_ = name;
  // Compared before the buffer is made, so a huge length in a short file costs no memory. The sum
  // is done in 64 bits because a length near 0xFFFFFFFF plus the 4 CRC bytes would wrap in 32.
  if (static_cast<uint64_t>(stream.Remaining()) < uint64_t{length} + 4) throw EPngUnexpectedEnd();
  data_.resize(length);
  ReadPngBytes(stream, data_.data(), length);
  // The CRC covers the name too, so name_ has to be set before this point.
  ReadAndCheckPngCrc(stream, ChunkCrc(name_, data_.data(), length));
  return true;
}

void TChunk::WriteChunk(TStream& stream, const std::vector<uint8_t>& data) const {
  WritePngChunk(stream, name_, data.data(), static_cast<uint32_t>(data.size()));
}

void TChunk::SaveToStream(TStream& stream) const { WriteChunk(stream, BuildData()); }

// Multiplies the depth by the samples per pixel: colour type 6 at depth 16 gives 64. Types 0 and 3
// have one sample and take the default. This is the size in the file, which differs from
// ColorPlaneBits for depths 2 and 16.
int PngBitsPerPixel(uint8_t colorType, uint8_t bitDepth) {
  switch (colorType) {
    case 2: return 3 * bitDepth;
    case 4: return 2 * bitDepth;
    case 6: return 4 * bitDepth;
    default: return bitDepth;
  }
}

// ---------------------------------------------------------------------------------------------
// TChunkIHDR

TChunkIHDR::TChunkIHDR(TPngChunkOwner& owner) : TChunk(owner, MakeChunkName("IHDR")) {}

bool TChunkIHDR::IsSupported(uint8_t colorType, uint8_t bitDepth) {
  switch (colorType) {
    case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6: return bitDepth == 8 || bitDepth == 16;
    default: return false;
  }
}

// Colour is held as 24 bits even at depth 16, where the second byte of each sample goes to the
// low-byte plane. A 2-bit image is widened to 4 bits, for which the bitmap has a format; 16-bit
// grey keeps 8 bits here.
int TChunkIHDR::ColorPlaneBits() const {
  if (ColorType == 2 || ColorType == 6) return 24;
  if (BitDepth == 2) return 4;
  return BitDepth == 16 ? 8 : BitDepth;
}

void TChunkIHDR::Assign(const TChunk& source) {
  TChunk::Assign(source);
  const auto& header = static_cast<const TChunkIHDR&>(source);
  Width = header.Width;
  Height = header.Height;
  BitDepth = header.BitDepth;
  ColorType = header.ColorType;
  CompressionMethod = header.CompressionMethod;
  FilterMethod = header.FilterMethod;
  InterlaceMethod = header.InterlaceMethod;
  colorPlane_.Assign(header.colorPlane_);
  alpha_ = header.alpha_;
  lowBytes_ = header.lowBytes_;
  // The stride has to travel with the low bytes, as LowByteRow finds its rows by it.
  lowStride_ = header.lowStride_;
}

// Does not check the length: data must point to at least 13 bytes.
void TChunkIHDR::ReadFields(const uint8_t* data) {
  Width = Be32(&data[0]);
  Height = Be32(&data[4]);
  BitDepth = data[8];
  ColorType = data[9];
  CompressionMethod = data[10];
  FilterMethod = data[11];
  InterlaceMethod = data[12];
}

// The size limit also keeps later casts of width and height to int in range. The order of the
// tests decides which error is raised when several fields are bad.
void TChunkIHDR::CheckHeaderFields() const {
  if (Width > kMostPngSide || Height > kMostPngSide) throw EPNGSizeExceeds();
  if (CompressionMethod != 0) throw EPNGUnknownCompression();
  if (InterlaceMethod > 1) throw EPNGUnknownInterlace();
  if (Width == 0 || Height == 0 || !IsSupported(ColorType, BitDepth)) throw EPngInvalidIHDR();
}

bool TChunkIHDR::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  // Only the first 13 bytes are used; a longer chunk is accepted.
  if (data_.size() < 13) throw EPngInvalidIHDR();
  ReadFields(data_.data());
  CheckHeaderFields();
  // Deflate expands at most about 1032 times: a file too short to hold the image data is refused
  // before the planes are made.
  const uint64_t pixelBytes = CheckedMul(CheckedMul(Width, Height), PngBitsPerPixel(ColorType, BitDepth)) / 8;
  // For 1000 by 1000 pixels of 24 bits, 3,000,000 / 1032 gives 2906, so with the allowance of 64
  // at least 2842 bytes must still follow.
  if (pixelBytes / 1032 > static_cast<uint64_t>(stream.Remaining()) + 64) throw EPngUnexpectedEnd();
  Owner().SetInterlaceKind(InterlaceMethod == 1 ? imAdam7 : imNone);
  PrepareImageData();
  return true;
}

// Sizes come from the fields, so these must be checked first. Gives the planes their starting
// colour tables; PLTE or IDAT may replace them later in the reading.
void TChunkIHDR::PrepareImageData() {
  const int bits = ColorPlaneBits();
  const uint64_t alphaSize = HasAlphaPlane() ? CheckedMul(Width, Height) : 0;
  const uint64_t lowStride = static_cast<uint64_t>(TBitmap::BytesPerScanLine(static_cast<int>(Width), bits));
  const uint64_t lowSize = HasLowBytePlane() ? CheckedMul(lowStride, Height) : 0;
  const uint64_t limit = Owner().ReadContext().PixelBufferLimit;
  // The limit holds for the alpha and low-byte planes together; the colour plane gets the same
  // limit separately below.
  if (CheckedAdd(alphaSize, lowSize) > limit) throw EPNGOutMemory();
  alpha_.clear();
  lowBytes_.clear();
  // An indexed image starts with halftone colours, so indexes that PLTE does not cover still have
  // a colour. At 2 bits per sample the table has 16 entries, matching the widened plane.
  colorPlane_.Assign(TBitmap(static_cast<int>(Width), static_cast<int>(Height), PlaneFormat(bits), limit));
  if (ColorType == 3)
    colorPlane_.SetPalette(HalftonePrefix(1 << bits));
  else if (bits < 24)
    colorPlane_.SetPalette(GreyRamp(bits, Owner().GammaTable()));
  alpha_.assign(alphaSize, 0);
  lowStride_ = lowStride;
  lowBytes_.assign(lowSize, 0);
}

// Each plane is copied row by row because its row length changes with the width. AlphaRow and
// LowByteRow still work with the old width and stride, which is why those are replaced only after
// the copying.
void TChunkIHDR::Resize(uint32_t width, uint32_t height) {
  const uint32_t keptWidth = std::min(width, Width);
  const uint32_t keptHeight = std::min(height, Height);
  if (HasAlphaPlane()) {
    std::vector<uint8_t> alpha(CheckedMul(width, height), 255);
    for (uint32_t y = 0; y < keptHeight; ++y) std::memcpy(&alpha[size_t{y} * width], AlphaRow(y), keptWidth);
    alpha_ = std::move(alpha);
  }
  colorPlane_.SetSize(static_cast<int>(width), static_cast<int>(height));
  if (HasLowBytePlane()) {
    // Read after SetSize, so this is the stride of the new width, while LowByteRow still uses the
    // old lowStride_.
    const size_t stride = static_cast<size_t>(colorPlane_.BytesPerScanLine());
    // Low bytes exist only at depth 16, where the colour plane has 8 or 24 bits, so a pixel takes
    // 1 or 3 bytes: 10 kept pixels of colour are 30 bytes.
    const size_t keptBytes = size_t{keptWidth} * (ColorPlaneBits() / 8);
    std::vector<uint8_t> low(CheckedMul(stride, height), 0);
    for (uint32_t y = 0; y < keptHeight; ++y) std::memcpy(&low[y * stride], LowByteRow(y), keptBytes);
    lowBytes_ = std::move(low);
    lowStride_ = stride;
  }
  Width = width;
  Height = height;
}

// The interlace byte comes from the owner and not from the InterlaceMethod field, so a change made
// on the image reaches the file.
std::vector<uint8_t> TChunkIHDR::BuildData() const {
  std::vector<uint8_t> data;
  PutBE32(data, Width);
  PutBE32(data, Height);
  // A 2-bit image is held, and so written, with 4 bits per pixel.
  data.insert(data.end(), {static_cast<uint8_t>(BitDepth == 2 ? 4 : BitDepth), ColorType, CompressionMethod,
                           FilterMethod, static_cast<uint8_t>(Owner().InterlaceKind() == imAdam7 ? 1 : 0)});
  return data;
}

// ---------------------------------------------------------------------------------------------
// TChunkPLTE

TChunkPLTE::TChunkPLTE(TPngChunkOwner& owner) : TChunk(owner, MakeChunkName("PLTE")) {}

// Needs the header chunk in place, since the colours go into the table of its plane. The length is
// tested before anything is read: 768 bytes are the most, and a part of an entry is refused.
bool TChunkPLTE::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  if (length % 3 != 0 || length / 3 > 256) throw EPNGInvalidPalette();
  TChunk::LoadFromStream(stream, name, length);
  count_ = static_cast<int>(length / 3);
  TBitmap& plane = Owner().Header()->ColorPlane();
  TPalette table = plane.GetPalette();
  const TGammaTable& gamma = Owner().GammaTable();
  // The palette and the table may differ in size. With 256 entries for a 16-colour plane, 16 are
  // replaced, while count_ stays 256 and data_ keeps the rest for writing.
  const size_t replaced = std::min(table.size(), static_cast<size_t>(count_));
  for (size_t i = 0; i < replaced; ++i)
    table[i] = {gamma[data_[3 * i]], gamma[data_[3 * i + 1]], gamma[data_[3 * i + 2]], 0};
  if (replaced > 0) plane.SetPalette(table);
  return true;
}

void TChunkPLTE::Assign(const TChunk& source) {
  TChunk::Assign(source);
  count_ = static_cast<const TChunkPLTE&>(source).count_;
}

// Both bounds count: with 3 entries read for a table of 16, index 3 is refused although the table
// has a colour there.
TPaletteEntry TChunkPLTE::Item(int index) const {
  const TPalette table = Owner().Header()->ColorPlane().GetPalette();
  const int count = count_ > 0 ? count_ : static_cast<int>(table.size());
  if (index < 0 || index >= count || index >= static_cast<int>(table.size())) throw EPngError(kPngNoSuchPaletteEntry);
  return table[static_cast<size_t>(index)];
}

// Takes the colours from the plane's table, so changes made there are saved, and maps them back
// through the inverse gamma table. With a count_ of 0 the count equals the table size and the
// branch for entries beyond it is not reached.
std::vector<uint8_t> TChunkPLTE::BuildData() const {
  const TPalette table = Owner().Header()->ColorPlane().GetPalette();
  const TGammaTable& inverse = Owner().InverseGammaTable();
  const size_t count = count_ > 0 ? static_cast<size_t>(count_) : table.size();
  std::vector<uint8_t> data;
  for (size_t i = 0; i < count; ++i) {
    if (i < table.size())
      data.insert(data.end(), {inverse[table[i].peRed], inverse[table[i].peGreen], inverse[table[i].peBlue]});
    else  // entries beyond the colour table, such as a suggested palette of a true-colour image
      data.insert(data.end(), data_.begin() + static_cast<ptrdiff_t>(3 * i),
                  data_.begin() + static_cast<ptrdiff_t>(3 * i + 3));
  }
  return data;
}

// ---------------------------------------------------------------------------------------------
// TChunkIDAT

TChunkIDAT::TChunkIDAT(TPngChunkOwner& owner) : TChunk(owner, MakeChunkName("IDAT")) {}

// Skips the base method, so data_ is not filled and no CRC is checked here; the owner receives the
// stream at the first data byte.
bool TChunkIDAT::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  name_ = name;
  TChunkIHDR& header = *Owner().Header();
  // The header built this ramp before a gAMA chunk could be read, so it is made again with the
  // current gamma table. This also replaces colours a PLTE chunk put into a grey image.
  if (header.ColorType == 0 || header.ColorType == 4)
    header.ColorPlane().SetPalette(GreyRamp(header.ColorPlaneBits(), Owner().GammaTable()));
  Owner().ReadImageData(stream, length);
  return true;
}

void TChunkIDAT::SaveToStream(TStream& stream) const { Owner().WriteImageData(stream); }

// ---------------------------------------------------------------------------------------------
// TChunktRNS

TChunktRNS::TChunktRNS(TPngChunkOwner& owner) : TChunk(owner, MakeChunkName("tRNS")) { AlphaTable.fill(255); }

bool TChunktRNS::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  if (length > 256) throw EPNGInvalidPalette();
  TChunk::LoadFromStream(stream, name, length);
  // Refilled so that no values of an earlier load remain: a chunk of 5 bytes sets entries 0 to 4
  // and leaves the other 251 opaque.
  AlphaTable.fill(255);
  std::copy(data_.begin(), data_.end(), AlphaTable.begin());
  return true;
}

void TChunktRNS::Assign(const TChunk& source) {
  TChunk::Assign(source);
  AlphaTable = static_cast<const TChunktRNS&>(source).AlphaTable;
}

// Changes only the number of bytes that BuildData writes; the values come from AlphaTable, which
// stays as it is. The cap of 256 keeps BuildData inside that table.
void TChunktRNS::SetLength(size_t length) { data_.assign(std::min<size_t>(length, 256), 255); }

bool TChunktRNS::BitTransparency() const { return Owner().TransparencyMode() == ptKeyColor; }

// Samples are stored high byte first, two bytes each: channel 1 reads bytes 2 and 3, so 1 and 2
// there give 258.
uint16_t TChunktRNS::KeySample(int channel) const { return Be16(&AlphaTable[2 * channel]); }

std::vector<uint8_t> TChunktRNS::BuildData() const {
  return std::vector<uint8_t>(AlphaTable.begin(), AlphaTable.begin() + static_cast<ptrdiff_t>(data_.size()));
}

// ---------------------------------------------------------------------------------------------
// TChunkgAMA, TChunkpHYs, TChunktIME

TChunkgAMA::TChunkgAMA(TPngChunkOwner& owner) : TChunk(owner, MakeChunkName("gAMA")) {}

bool TChunkgAMA::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  // A shorter chunk is accepted but leaves Gamma and the owner's gamma unchanged.
  if (data_.size() >= 4) {
    Gamma = Be32(data_.data());
    Owner().SetGamma(Gamma);
  }
  return true;
}

void TChunkgAMA::Assign(const TChunk& source) {
  TChunk::Assign(source);
  Gamma = static_cast<const TChunkgAMA&>(source).Gamma;
}

std::vector<uint8_t> TChunkgAMA::BuildData() const {
  std::vector<uint8_t> data;
  PutBE32(data, Gamma);
  return data;
}

TChunkpHYs::TChunkpHYs(TPngChunkOwner& owner) : TChunk(owner, MakeChunkName("pHYs")) {}

bool TChunkpHYs::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  // Any other length is accepted without touching the fields, and BuildData then writes the raw
  // bytes back unchanged. A chunk that was never loaded counts as parsed, so its fields are
  // written.
  parsed_ = length == 9;
  if (parsed_) {
    PPUnitX = Be32(&data_[0]);
    PPUnitY = Be32(&data_[4]);
    UnitType = data_[8];
  }
  return true;
}

void TChunkpHYs::Assign(const TChunk& source) {
  TChunk::Assign(source);
  const auto& other = static_cast<const TChunkpHYs&>(source);
  PPUnitX = other.PPUnitX;
  PPUnitY = other.PPUnitY;
  UnitType = other.UnitType;
  parsed_ = other.parsed_;
}

std::vector<uint8_t> TChunkpHYs::BuildData() const {
  if (!parsed_) return data_;
  std::vector<uint8_t> data;
  PutBE32(data, PPUnitX);
  PutBE32(data, PPUnitY);
  data.push_back(UnitType);
  return data;
}

TChunktIME::TChunktIME(TPngChunkOwner& owner) : TChunk(owner, MakeChunkName("tIME")) {}

bool TChunktIME::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  // As for pHYs, only the exact length is decoded and other data are kept raw.
  parsed_ = length == 7;
  if (parsed_) {
    Year = Be16(data_.data());
    Month = data_[2];
    Day = data_[3];
    Hour = data_[4];
    Minute = data_[5];
    Second = data_[6];
  }
  return true;
}

void TChunktIME::Assign(const TChunk& source) {
  TChunk::Assign(source);
  const auto& other = static_cast<const TChunktIME&>(source);
  Year = other.Year;
  Month = other.Month;
  Day = other.Day;
  Hour = other.Hour;
  Minute = other.Minute;
  Second = other.Second;
  parsed_ = other.parsed_;
}

std::vector<uint8_t> TChunktIME::BuildData() const {
  if (!parsed_) return data_;
  // The year goes out high byte first, as it was read: 2024 becomes 7 and 232.
  return {static_cast<uint8_t>(Year >> 8), static_cast<uint8_t>(Year), Month, Day, Hour, Minute, Second};
}

// ---------------------------------------------------------------------------------------------
// TChunktEXt, TChunkzTXt

TChunktEXt::TChunktEXt(TPngChunkOwner& owner) : TChunk(owner, MakeChunkName("tEXt")) {}

// For derived classes that share the keyword handling under another chunk name.
TChunktEXt::TChunktEXt(TPngChunkOwner& owner, const TChunkName& name) : TChunk(owner, name) {}

// Without a zero byte all the data become the keyword and the rest is empty. Otherwise the zero
// itself is dropped, and later zeros stay in the rest.
std::vector<uint8_t> TChunktEXt::SplitKeyword() {
  const auto zero = std::find(data_.begin(), data_.end(), uint8_t{0});
  Keyword.assign(data_.begin(), zero);
  return std::vector<uint8_t>(zero == data_.end() ? zero : zero + 1, data_.end());
}

bool TChunktEXt::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  // Data of up to 2 bytes are not split, and BuildData returns them as they were read.
  parsed_ = length > 2;
  if (parsed_) {
    const std::vector<uint8_t> text = SplitKeyword();
    Text.assign(text.begin(), text.end());
  }
  return true;
}

void TChunktEXt::Assign(const TChunk& source) {
  TChunk::Assign(source);
  const auto& other = static_cast<const TChunktEXt&>(source);
  Keyword = other.Keyword;
  Text = other.Text;
  parsed_ = other.parsed_;
}

std::vector<uint8_t> TChunktEXt::BuildData() const {
  if (!parsed_) return data_;
  std::vector<uint8_t> data(Keyword.begin(), Keyword.end());
  // The separator is written even when the text is empty, so a chunk read without one gains a zero
  // byte.
  data.push_back(0);
  data.insert(data.end(), Text.begin(), Text.end());
  return data;
}

TChunkzTXt::TChunkzTXt(TPngChunkOwner& owner) : TChunktEXt(owner, MakeChunkName("zTXt")) {}

// Calls TChunk's method and not TChunktEXt's, which would store the compressed bytes as the text.
bool TChunkzTXt::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  parsed_ = length > 3;
  if (parsed_) {
    const std::vector<uint8_t> rest = SplitKeyword();
    // The method byte is skipped unexamined; a text that cannot be inflated is left empty.
    Text.clear();
    // The first byte of rest is the method, so compressed data begin at the second. A text above
    // the limit is not left empty but raises an error from InflateText.
    if (rest.size() > 1 && !InflateText(rest.data() + 1, rest.size() - 1, Owner().ReadContext().TextChunkLimit, Text))
      Text.clear();
  }
  return true;
}

std::vector<uint8_t> TChunkzTXt::BuildData() const {
  if (!parsed_) return data_;
  std::vector<uint8_t> data(Keyword.begin(), Keyword.end());
  // The first zero ends the keyword, the second is the compression method.
  data.insert(data.end(), {0, 0});
  // An empty text is written as a single space and so reads back as one. The empty result marks a
  // failure without doubt, since a good one holds at least the two zeros.
  if (!DeflateText(Text.empty() ? std::string(" ") : Text, Owner().DeflateLevel(), data)) return {};
  return data;
}

// Overrides the base method so that a failed compression does not end up as an empty chunk. Raw
// data that were empty when read are still written, hence the test of parsed_.
void TChunkzTXt::SaveToStream(TStream& stream) const {
  const std::vector<uint8_t> data = BuildData();
  // A text that could not be compressed is left out of the file.
  if (parsed_ && data.empty()) return;
  WriteChunk(stream, data);
}

// ---------------------------------------------------------------------------------------------
// TChunkIEND

TChunkIEND::TChunkIEND(TPngChunkOwner& owner) : TChunk(owner, MakeChunkName("IEND")) {}

// The CRC is still checked before the result false ends the reading of the file.
bool TChunkIEND::LoadFromStream(TStream& stream, const TChunkName& name, uint32_t length) {
  TChunk::LoadFromStream(stream, name, length);
  return false;
}

}  // namespace kolbrix::formats
