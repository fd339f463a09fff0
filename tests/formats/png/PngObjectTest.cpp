// The PNG object as a graphic: copies, bitmaps, pixels, resizing, the clipboard and drawing.

#include <gtest/gtest.h>

#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/Palettes.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngCodec.h"
#include "formats/png/PngTestSupport.h"

namespace kolbrix::formats {
namespace {

using test::TRawChunk;

// A 6 x 4 image of one layout, its samples given row by row as raw bytes.
std::unique_ptr<TPNGObject> Image(uint8_t colorType, uint8_t depth, const std::vector<uint8_t>& samples,
                                  std::vector<TRawChunk> extra = {}, uint32_t width = 6, uint32_t height = 4) {
  // The samples must fill whole rows: 24 one-byte samples over 4 rows give 6 bytes a row, and a
  // remainder would be dropped without notice.
  const size_t rowBytes = samples.size() / height;
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < height; ++y) {
    // Each scanline in a PNG starts with its filter type; 0 means unfiltered, so the samples reach
    // the decoder just as the test wrote them.
    rows.push_back(0);
    rows.insert(rows.end(), samples.begin() + y * rowBytes, samples.begin() + (y + 1) * rowBytes);
  }
  // The extra chunks go between IHDR and IDAT because the format wants PLTE and tRNS ahead of the
  // image data.
  std::vector<TRawChunk> chunks = {{"IHDR", test::IhdrData(width, height, depth, colorType)}};
  chunks.insert(chunks.end(), extra.begin(), extra.end());
  chunks.push_back({"IDAT", test::Deflate(rows)});
  chunks.push_back({"IEND", {}});
  return test::LoadPng(test::BuildPng(chunks));
}

// Entry i is (60i, 200 - 40i, 25i + 5), so entry 1 is (60, 160, 30) and entry 3 is (180, 80, 80),
// the colours the tests below expect. Red stops fitting in a byte at entry 5.
TRawChunk Palette(int entries) {
  TRawChunk chunk{"PLTE", {}};
  chunk.Data.reserve(3 * entries);
  for (int i = 0; i < entries; ++i)
    chunk.Data.insert(chunk.Data.end(), {uint8_t(i * 60), uint8_t(200 - i * 40), uint8_t(i * 25 + 5)});
  return chunk;
}

// The palette is put in front of the extra chunks so that a tRNS among them follows it. Pixel (x,
// y) has index (6y + x) % 4: the first row reads 0 1 2 3 0 1, and the second starts with 2.
std::unique_ptr<TPNGObject> PaletteImage(std::vector<TRawChunk> extra = {}) {
  extra.insert(extra.begin(), Palette(4));
  std::vector<uint8_t> samples;
  for (int i = 0; i < 24; ++i) samples.push_back(static_cast<uint8_t>(i % 4));
  return Image(3, 8, samples, extra);
}

TEST(PngObject, AssigningAPngCopiesChunksAndSettings) {
  auto source = PaletteImage({{"tRNS", {255, 0}}, {"tEXt", {'k', 0, 'v'}}});
  source->SetRowFilters({TFilter::Paeth});
  source->SetDeflateLevel(3);
  source->SetInterlaceKind(imAdam7);
  source->SetIdatDataLimit(100000);
  TPNGObject copy;
  copy.Assign(*source);
  // Fatal on a mismatch, since the loop below indexes both lists by the copy's count.
  ASSERT_EQ(copy.Chunks().size(), source->Chunks().size());
  for (size_t i = 0; i < copy.Chunks().size(); ++i) {
    EXPECT_EQ(copy.Chunks()[i]->Name(), source->Chunks()[i]->Name());
    // The dynamic classes are compared as well as the names, because a chunk could keep its name
    // and yet be copied as a more general class.
    EXPECT_EQ(typeid(*copy.Chunks()[i]), typeid(*source->Chunks()[i]));
    EXPECT_EQ(&copy.Chunks()[i]->Owner(), &copy);
  }
  EXPECT_EQ(copy.RowFilters(), TFilters{TFilter::Paeth});
  EXPECT_EQ(copy.DeflateLevel(), 3);
  EXPECT_EQ(copy.InterlaceKind(), imAdam7);
  EXPECT_EQ(copy.IdatDataLimit(), 100000);
  EXPECT_TRUE(copy.Equals(*source));
  // the copy owns its pixels
  copy.SetPixel(0, 0, copy.GetPixel(1, 0));
  // Pixel (0, 0) had index 0 and now has index 1 in the copy only; with shared pixel memory both
  // objects would show the same colour.
  EXPECT_NE(copy.GetPixel(0, 0), source->GetPixel(0, 0));

  // Assigning an object without chunks must also clear what the target held before.
  TPNGObject empty;
  copy.Assign(empty);
  EXPECT_TRUE(copy.Empty());
  EXPECT_EQ(copy.Width(), 0);
}

TEST(PngObject, ChunksOfAnotherClassCannotBeAssigned) {
  TPNGObject png;
  TChunktEXt text(png);
  TChunkgAMA gamma(png);
  try {
    text.Assign(gamma);
    FAIL();
  } catch (const EPngError& e) {
    EXPECT_EQ(e.Message(), "The chunks must be compatible to be assigned.");
  }
  auto image = PaletteImage();
  // Four entries make 3 the last valid index; index 4 has to throw instead of reading past the
  // table.
  EXPECT_EQ(image->FindChunk<TChunkPLTE>()->Item(3), (TPaletteEntry{180, 80, 80, 0}));
  EXPECT_THROW(image->FindChunk<TChunkPLTE>()->Item(4), EPngError);
}

// One PNG layout, the chunks it needs ahead of its image data, and the bitmap format and
// transparency flag it must turn into.
struct TBitmapCase {
  uint8_t ColorType;
  uint8_t Depth;
  std::vector<TRawChunk> Extra;
  TPixelFormat Format;
  bool Transparent;
};

TEST(PngObject, AssignedToABitmapByLayout) {
  // Two-bit images widen to 4 bits, and grey of 8 or 16 bits becomes 24-bit colour. A palette
  // image stays indexed while its tRNS has only the alphas 255 and 0; the partial alpha 7 in the
  // last case forces 24 bits and no key colour. The grey tRNS {0, 9} is the 16-bit value 9, the
  // sample that fills the whole image.
  const std::vector<TBitmapCase> cases = {
      {0, 1, {}, pf1bit, false},
      {0, 2, {}, pf4bit, false},
      {0, 4, {}, pf4bit, false},
      {0, 8, {}, pf24bit, false},
      {0, 16, {}, pf24bit, false},
      {2, 8, {}, pf24bit, false},
      {2, 16, {}, pf24bit, false},
      {3, 1, {Palette(2)}, pf1bit, false},
      {3, 2, {Palette(4)}, pf4bit, false},
      {3, 8, {Palette(4)}, pf8bit, false},
      {4, 8, {}, pf24bit, false},
      {6, 16, {}, pf24bit, false},
      {0, 8, {{"tRNS", {0, 9}}}, pf24bit, true},
      {3, 8, {Palette(4), {"tRNS", {255, 0}}}, pf8bit, true},
      {3, 8, {Palette(4), {"tRNS", {255, 0, 7}}}, pf24bit, false},
  };
  for (const TBitmapCase& c : cases) {
    // Bits in one row, rounded up to bytes below: 6 pixels of 2-bit grey take 12 bits, so 2 bytes,
    // and 16-bit RGBA takes 384 bits, so 48 bytes.
    const size_t bits = size_t{6} * c.Depth * (c.ColorType == 2 ? 3 : c.ColorType == 4 ? 2 : c.ColorType == 6 ? 4 : 1);
    const std::vector<uint8_t> samples(4 * ((bits + 7) / 8), 9);
    const auto png = Image(c.ColorType, c.Depth, samples, c.Extra);
    TBitmap bitmap;
    bitmap.Assign(*png);
    SCOPED_TRACE(testing::Message() << "colour type " << int(c.ColorType) << " depth " << int(c.Depth));
    EXPECT_EQ(bitmap.PixelFormat(), c.Format);
    EXPECT_EQ(bitmap.Width(), 6);
    EXPECT_EQ(bitmap.Transparent(), c.Transparent);
  }
}

TEST(PngObject, PixelsByColourType) {
  auto palette = PaletteImage();
  EXPECT_EQ(palette->GetPixel(1, 0), RGB(60, 160, 30));
  // Reading outside the image gives 0 and does not throw; column 6 is the first one past the right
  // edge.
  EXPECT_EQ(palette->GetPixel(-1, 0), 0);
  EXPECT_EQ(palette->GetPixel(6, 0), 0);
  // An indexed image can only show colours it has, so the pixel gets an existing entry: entry 3 is
  // 5 away in each channel, entry 2 (120, 120, 55) much further.
  palette->SetPixel(0, 0, RGB(175, 85, 75));  // nearest: entry 3
  EXPECT_EQ(palette->GetPixel(0, 0), RGB(180, 80, 80));
  palette->SetPixel(99, 0, clWhite);  // ignored

  std::vector<uint8_t> rgb(4 * 18, 0);
  rgb[0] = 10, rgb[1] = 20, rgb[2] = 30;
  auto colour = Image(2, 8, rgb);
  EXPECT_EQ(colour->GetPixel(0, 0), RGB(10, 20, 30));
  colour->SetPixel(5, 3, RGB(1, 2, 3));
  EXPECT_EQ(colour->GetPixel(5, 3), RGB(1, 2, 3));
  // The three channels differ, so a save that swapped red and blue would show here.
  const auto saved = test::LoadPng(test::SavePng(*colour));
  EXPECT_EQ(saved->GetPixel(5, 3), RGB(1, 2, 3));
}

TEST(PngObject, ResizingKeepsTheTopLeftOfEveryPlane) {
  std::vector<uint8_t> samples;
  // Each pixel is big-endian 16-bit grey and alpha with zero low bytes. Pixel (5, 2) is number 17,
  // so its grey is 170 and its alpha 145.
  for (int i = 0; i < 24; ++i) samples.insert(samples.end(), {uint8_t(i * 10), 0, uint8_t(128 + i), 0});
  auto png = Image(4, 16, samples);
  // One side grows and the other shrinks, so the row length changes as well as the row count, and
  // the old pixels must still be found at their places.
  png->SetWidth(8);
  png->SetHeight(3);
  EXPECT_EQ(png->Width(), 8);
  EXPECT_EQ(png->Height(), 3);
  EXPECT_EQ(png->GetPixel(5, 2), RGB(170, 170, 170));
  EXPECT_EQ(png->Header()->AlphaRow(2)[5], 145);
  EXPECT_EQ(png->Header()->AlphaRow(2)[7], 255);  // new alpha is opaque
  EXPECT_EQ(png->Header()->LowByteRow(2)[7], 0);
  const auto saved = test::LoadPng(test::SavePng(*png));
  EXPECT_EQ(saved->Width(), 8);
  EXPECT_EQ(saved->GetPixel(5, 2), RGB(170, 170, 170));

  EXPECT_THROW(png->SetWidth(0), EPNGInvalidNewSize);
  EXPECT_THROW(png->SetHeight(-3), EPNGInvalidNewSize);
  // Without a header there is nothing to resize or to write, and both attempts must say so with
  // the same exception.
  TPNGObject empty;
  EXPECT_THROW(empty.SetWidth(5), EPNGHeaderNotPresent);
  TMemoryStream stream;
  EXPECT_THROW(empty.SaveToStream(stream), EPNGHeaderNotPresent);
}

TEST(PngObject, DrawsEachTransparencyKind) {
  const TColor background = RGB(1, 2, 3);
  // key colour: entry 1 of the palette is left out
  auto key = PaletteImage({{"tRNS", {255, 0}}});
  TBitmap canvas(6, 4, pf24bit);
  canvas.Fill(background);
  key->Draw(canvas.Canvas(), Rect(0, 0, 6, 4));
  EXPECT_EQ(canvas.GetPixelColor(0, 0), RGB(0, 200, 5));
  EXPECT_EQ(canvas.GetPixelColor(1, 0), background);

  // blended: half-transparent white over black, stretched to twice the size and drawn reversed
  std::vector<uint8_t> samples;
  // Only the first pixel is half transparent: white at alpha 128 over black gives 255 * 128 / 255
  // = 128.
  for (int i = 0; i < 24; ++i) samples.insert(samples.end(), {255, 255, 255, uint8_t(i == 0 ? 128 : 255)});
  auto blended = Image(6, 8, samples);
  TBitmap big(12, 8, pf24bit);
  big.Fill(clBlack);
  // Right and bottom lie before left and top, yet the picture is not mirrored: image pixel (0, 0)
  // still covers canvas pixels 0 to 1 in both directions, and (2, 1) belongs to the opaque pixel
  // beside it.
  blended->Draw(big.Canvas(), Rect(12, 8, 0, 0));
  EXPECT_EQ(big.GetPixelColor(1, 1), RGB(128, 128, 128));
  EXPECT_EQ(big.GetPixelColor(2, 1), clWhite);
  // partly outside the canvas, and empty rectangles
  blended->Draw(big.Canvas(), Rect(-20, -20, 4, 4));
  blended->Draw(big.Canvas(), Rect(3, 3, 3, 9));
}

TEST(PngObject, ClipboardGoesThroughABitmap) {
  auto png = PaletteImage({{"tRNS", {255, 0}}});
  // The format starts at 0 so that CF_BITMAP can only come from the call; the three values are
  // then handed on to the loading side unchanged.
  uint16_t format = 0;
  std::vector<uint8_t> data;
  TPalette palette;
  png->SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, CF_BITMAP);
  TPNGObject pasted;
  pasted.LoadFromClipboardFormat(format, data, palette);
  EXPECT_EQ(pasted.Width(), 6);
  EXPECT_FALSE(pasted.GetTransparent());
  EXPECT_EQ(pasted.GetPixel(2, 0), png->GetPixel(2, 0));
  EXPECT_EQ(pasted.GetPixel(1, 0), clWhite);  // the key pixels were left out of the bitmap
}

TEST(PngObject, SettingThePaletteChangesTheColourTable) {
  auto png = PaletteImage();
  TPalette palette = png->GetPalette();
  // Pixel (0, 0) has index 0, so its colour changes through the table alone, without a write to
  // the pixel.
  palette[0] = {9, 8, 7, 0};
  png->SetPalette(palette);
  EXPECT_EQ(png->GetPixel(0, 0), RGB(9, 8, 7));
  const auto saved = test::ParseChunks(test::SavePng(*png));
  EXPECT_EQ(saved[1].Name, "PLTE");
  // Four entries of three bytes; the fourth field of a palette entry has no place in PLTE.
  EXPECT_EQ(saved[1].Data.size(), 12u);
  EXPECT_EQ(saved[1].Data[0], 9);
}

}  // namespace
}  // namespace kolbrix::formats
