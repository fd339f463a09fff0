#include "formats/icon/IconGraphic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "formats/core/Bitmap.h"
#include "formats/core/BmpCodec.h"
#include "formats/core/ByteOrder.h"
#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngCodec.h"
#include "formats/png/PngFacts.h"

namespace kolbrix::formats {

namespace {

constexpr char kInvalidIcon[] = "Icône incorrecte";
constexpr int kDesktopIconSize = 32;
constexpr size_t kDirectoryHeaderSize = 6;
constexpr size_t kDirectoryEntrySize = 16;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void Invalid() { throw EInvalidGraphic(kInvalidIcon); }

struct TIconEntry {
  int Width = 0;
  int Height = 0;
  int BitCount = 0;
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  bool Png = false;
};

std::vector<TIconEntry> ReadDirectory(const std::vector<uint8_t>& file) {
  if (file.size() < kDirectoryHeaderSize || Le16(&file[0]) != 0 || Le16(&file[2]) != 1) Invalid();
  const size_t count = Le16(&file[4]);
  if (count == 0 || kDirectoryHeaderSize + count * kDirectoryEntrySize > file.size()) Invalid();
  std::vector<TIconEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = &file[kDirectoryHeaderSize + i * kDirectoryEntrySize];
    const uint32_t size = Le32(e + 8);
    const uint32_t offset = Le32(e + 12);
    if (offset > file.size() || size > file.size() - offset) Invalid();
    TIconEntry entry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, Le16(e + 6), &file[offset], size, false};
    entry.Png = size >= sizeof kPngSignature && std::memcmp(entry.Data, kPngSignature, sizeof kPngSignature) == 0;
    // The image's own header knows its depth better than the directory, which often says 0.
    if (entry.Png)
      entry.BitCount = 32;
    else if (size >= kInfoHeaderSize)
      entry.BitCount = Le16(entry.Data + 14);
    entries.push_back(entry);
  }
  return entries;
}

// The nearest size first, a larger one before a smaller one as far off, then the most colours.
const TIconEntry& BestFit(const std::vector<TIconEntry>& entries, int width, int height) {
  auto rank = [&](const TIconEntry& e) {
    const bool smaller = e.Width < width || e.Height < height;
    return std::make_tuple(std::abs(e.Width - width) + std::abs(e.Height - height), smaller, -e.BitCount);
  };
  return *std::min_element(entries.begin(), entries.end(),
                           [&](const TIconEntry& a, const TIconEntry& b) { return rank(a) < rank(b); });
}

// An image must have the size its directory entry gives, which names at most 256 x 256 pixels:
// a header that claims more is not the entry's image, and is refused before it is decoded. Large
// icons give 0 (256) for images of 256 pixels or more; their PNG images are taken up to 1024.
void RefuseSizeUnlikeItsEntry(const TIconEntry& entry, uint32_t width, uint32_t height) {
  constexpr uint32_t kLargestPngImage = 1024;
  const auto agrees = [&](int listed, uint32_t own) {
    if (listed == 256 && entry.Png) return own >= 256 && own <= kLargestPngImage;
    return own == static_cast<uint32_t>(listed);
  };
  if (!agrees(entry.Width, width) || !agrees(entry.Height, height)) Invalid();
}

// The size an image's own header gives: a PNG's in its first chunk after the signature, a
// device-independent bitmap's height doubled by its mask.
void RefuseImageUnlikeItsEntry(const TIconEntry& entry) {
  if (entry.Png) {
    constexpr size_t kHeaderSizeAt = sizeof kPngSignature + 8;
    if (entry.Size < kHeaderSizeAt + 8) Invalid();
    RefuseSizeUnlikeItsEntry(entry, Be32(entry.Data + kHeaderSizeAt), Be32(entry.Data + kHeaderSizeAt + 4));
  } else if (entry.Size >= kInfoHeaderSize) {
    RefuseSizeUnlikeItsEntry(entry, Le32(entry.Data + 4), Le32(entry.Data + 8) / 2);
  }
}

// The chosen entry of an icon file, checked against its directory before its image is decoded.
const TIconEntry& ChosenEntry(const std::vector<TIconEntry>& entries, int width, int height) {
  const TIconEntry& entry = BestFit(entries, width, height);
  RefuseImageUnlikeItsEntry(entry);
  return entry;
}

// A device-independent bitmap's height, stated doubled for its mask.
int DibHeight(const TIconEntry& entry) {
  if (entry.Size < kInfoHeaderSize || Le32(entry.Data) < kInfoHeaderSize) Invalid();
  const auto doubledHeight = static_cast<int32_t>(Le32(entry.Data + 8));
  if (doubledHeight <= 0 || doubledHeight % 2 != 0) Invalid();
  return doubledHeight / 2;
}

}  // namespace

// The chosen image: its colours, and how opaque each pixel is (255 opaque, 0 transparent).
// Where a transparent pixel has a colour, Windows inverts the screen's colour by it.
struct TIcon::TImage {
  std::vector<uint8_t> File;
  TBitmap Colour;
  TBitmap Opacity{0, 0, pf8bit};
};

namespace {

// PNG-compressed images (the large ones of recent icons) are read by the PNG unit.
void DecodePngEntry(const TIconEntry& entry, const TReadContext& context, TBitmap& colour, TBitmap& opacity) {
  {
    TPNGObject png;
    try {
      TMemoryStream stream(entry.Data, entry.Size);
      png.LoadFromStream(stream, context);
    } catch (const Exception&) {
      Invalid();
    }
    png.GetOpacity(opacity);
    colour.Assign(png.Header()->ColorPlane());
  }
  // The PNG image is gone: the colours below change in the only copy of them.
  colour.SetPixelFormat(pf24bit);
  // as in alpha icons: the colour under full transparency means nothing
  for (int y = 0; y < colour.Height(); ++y)
    for (int x = 0; x < colour.Width(); ++x)
      if (opacity.ScanLine(y)[x] == 0) std::memset(colour.ScanLine(y) + 3 * x, 0, 3);
}

// A device-independent bitmap twice the image's height: the colours, then a 1-bit mask whose set
// bits are transparent.
void DecodeDibEntry(const TIconEntry& entry, TBitmap& colour, TBitmap& opacity) {
  const int height = DibHeight(entry);
  std::vector<uint8_t> dib(entry.Data, entry.Data + entry.Size);
  for (int i = 0; i < 4; ++i) dib[8 + i] = static_cast<uint8_t>(height >> (8 * i));
  size_t maskOffset;
  try {
    maskOffset = ReadDib(dib.data(), dib.size(), colour);
  } catch (const EInvalidGraphic&) {
    Invalid();
  }
  const int width = colour.Width();
  const size_t maskRowBytes = static_cast<size_t>(TBitmap::BytesPerScanLine(width, 1));
  if (colour.Empty() || (dib.size() - maskOffset) / maskRowBytes < static_cast<size_t>(height)) Invalid();

  opacity.SetSize(width, height);
  opacity.SetPalette(GreyPalette(256));
  bool alpha = false;
  if (colour.PixelFormat() == pf32bit)
    for (int y = 0; y < height && !alpha; ++y)
      for (int x = 0; x < width && !alpha; ++x) alpha = colour.ScanLine(y)[4 * x + 3] != 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* mask = &dib[maskOffset + static_cast<size_t>(height - 1 - y) * maskRowBytes];
    uint8_t* out = opacity.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      if (alpha) {
        uint8_t* pixel = colour.ScanLine(y) + 4 * x;
        out[x] = pixel[3];
        // Alpha icons blend; the colour under full transparency means nothing.
        if (pixel[3] == 0) pixel[0] = pixel[1] = pixel[2] = 0;
      } else {
        out[x] = (mask[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
      }
    }
  }
  colour.SetPixelFormat(pf24bit);
}

uint8_t Blend(uint8_t screen, uint8_t colour, int opacity) {
  if (opacity == 0) return screen ^ colour;
  return static_cast<uint8_t>((colour * opacity + screen * (255 - opacity) + 127) / 255);
}

}  // namespace

const TGraphicClass& TIcon::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TIcon>("TIcon", TGraphic::ClassInfo());
  return info;
}

TIcon::TIcon() : wantedWidth_(kDesktopIconSize), wantedHeight_(kDesktopIconSize) { TGraphic::SetTransparent(true); }

TIcon::~TIcon() = default;

void TIcon::Assign(const TGraphic& source) {
  const auto* icon = dynamic_cast<const TIcon*>(&source);
  if (!icon) return TGraphic::Assign(source);
  if (icon == this) return;
  image_ = icon->image_;
  wantedWidth_ = icon->wantedWidth_;
  wantedHeight_ = icon->wantedHeight_;
  Changed();
}

void TIcon::Draw(TCanvas& canvas, const TRect& rect) const {
  if (GetEmpty()) return;
  TBitmap& target = canvas.Target();
  const TRect clip = Intersect(Normalized(rect), Rect(0, 0, target.Width(), target.Height()));
  if (clip.IsEmpty()) return;
  // The canvas stretches colours and opacities alike onto the part of the rectangle in view; an
  // icon drawn whole at its own size blends straight from its own colours and opacities.
  const TRect place{rect.Left - clip.Left, rect.Top - clip.Top, rect.Right - clip.Left, rect.Bottom - clip.Top};
  const bool natural = place == Rect(0, 0, Width(), Height()) && clip.Width() == Width() && clip.Height() == Height();
  TBitmap colour, opacity;
  if (!natural) {
    for (TBitmap* stretched : {&colour, &opacity}) {
      stretched->SetPixelFormat(pf24bit);
      stretched->SetSize(clip.Width(), clip.Height());
    }
    colour.Canvas().StretchBitmap(place, image_->Colour, Rect(0, 0, Width(), Height()));
    opacity.Canvas().StretchBitmap(place, image_->Opacity, Rect(0, 0, Width(), Height()));
  }
  const TBitmap& colours = natural ? image_->Colour : colour;
  const TBitmap& opacities = natural ? image_->Opacity : opacity;
  const int opacityStep = natural ? 1 : 3;
  for (int y = 0; y < clip.Height(); ++y) {
    const uint8_t* c = colours.ScanLine(y);
    const uint8_t* a = opacities.ScanLine(y);
    for (int x = 0; x < clip.Width(); ++x, c += 3, a += opacityStep) {
      const TColor screen = target.GetPixelColor(clip.Left + x, clip.Top + y);
      target.SetPixelColor(clip.Left + x, clip.Top + y,
                           RGB(Blend(GetRValue(screen), c[2], a[0]), Blend(GetGValue(screen), c[1], a[0]),
                               Blend(GetBValue(screen), c[0], a[0])));
    }
  }
}

bool TIcon::GetEmpty() const { return !image_; }
int TIcon::GetWidth() const { return image_ ? image_->Colour.Width() : 0; }
int TIcon::GetHeight() const { return image_ ? image_->Colour.Height() : 0; }

void TIcon::SetWidth(int width) {
  if (image_) throw EInvalidGraphic("Impossible de modifier la taille d'une icône");
  wantedWidth_ = width;
}

void TIcon::SetHeight(int height) {
  if (image_) throw EInvalidGraphic("Impossible de modifier la taille d'une icône");
  wantedHeight_ = height;
}

void TIcon::ReadStream(TStream& stream, const TReadContext& context) {
  auto image = std::make_shared<TImage>();
  image->File.resize(static_cast<size_t>(std::max<int64_t>(stream.Remaining(), 0)));
  stream.ReadBuffer(image->File.data(), static_cast<int64_t>(image->File.size()));
  const std::vector<TIconEntry> entries = ReadDirectory(image->File);
  const TIconEntry& entry = ChosenEntry(entries, wantedWidth_, wantedHeight_);
  image->Colour.SetPixelBufferLimit(context.PixelBufferLimit);
  image->Opacity.SetPixelBufferLimit(context.PixelBufferLimit);
  if (entry.Png)
    DecodePngEntry(entry, context, image->Colour, image->Opacity);
  else
    DecodeDibEntry(entry, image->Colour, image->Opacity);
  image_ = std::move(image);
  Changed();
}

void TIcon::WriteStream(TStream& stream, const TWriteContext&) const {
  if (image_) stream.WriteBuffer(image_->File.data(), static_cast<int64_t>(image_->File.size()));
}

void TIcon::ReadClipboardFormat(uint16_t, const std::vector<uint8_t>&, const TPalette&, const TReadContext&) {
  throw EInvalidGraphic("Le Presse-papiers ne supporte pas les icônes");
}

void TIcon::SaveToClipboardFormat(uint16_t&, std::vector<uint8_t>&, TPalette&) const {
  throw EInvalidGraphic("Le Presse-papiers ne supporte pas les icônes");
}

TImageFacts ReadIconFacts(TStream& stream) {
  std::vector<uint8_t> file(static_cast<size_t>(std::max<int64_t>(stream.Remaining(), 0)));
  stream.ReadBuffer(file.data(), static_cast<int64_t>(file.size()));
  const std::vector<TIconEntry> entries = ReadDirectory(file);
  const TIconEntry& entry = ChosenEntry(entries, kDesktopIconSize, kDesktopIconSize);
  if (entry.Png) {
    try {
      TMemoryStream png(entry.Data, entry.Size);
      const TImageFacts facts = ReadPngFacts(png);
      // An icon is shown as stored, whatever its image's own chunks say.
      return {.Width = facts.Width, .Height = facts.Height, .BitsPerPixel = facts.BitsPerPixel};
    } catch (const Exception&) {
      Invalid();
    }
  }
  const int height = DibHeight(entry);  // checks that the information header is there
  return {.Width = static_cast<int>(Le32(entry.Data + 4)), .Height = height, .BitsPerPixel = entry.BitCount};
}

}  // namespace kolbrix::formats
