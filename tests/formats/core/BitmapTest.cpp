/*
 * Exercises the bitmap in memory: conversion between pixel formats, row layout, refused arguments
 * and the default transparent colour. Most conversion checks start from a 24-bit strip one pixel
 * high, change its format in place and read the pixels back, so a wrong colour points at one
 * column. Refusals are checked by their message text and, where a state could be damaged, by the
 * old format or size still being there.
 */
#include <gtest/gtest.h>

#include "formats/core/Bitmap.h"
#include "formats/core/Palettes.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using test::ErrorOf;

// A bitmap holding the given colours side by side.
std::unique_ptr<TBitmap> Strip(const std::vector<TColor>& colours) {
  auto bitmap = std::make_unique<TBitmap>(static_cast<int>(colours.size()), 1, pf24bit);
  for (size_t x = 0; x < colours.size(); ++x) bitmap->SetPixelColor(static_cast<int>(x), 0, colours[x]);
  return bitmap;
}

std::vector<TColor> ColoursOf(const TPalette& palette) {
  std::vector<TColor> colours;
  for (const TPaletteEntry& e : palette) colours.push_back(PaletteColor(e));
  return colours;
}

// The colours each format holds exactly survive a round trip through it.
TEST(BitmapTest, ConversionsKeepTheColoursAFormatHolds) {
  struct TCase {
    TPixelFormat Format;
    std::vector<TColor> Colours;
    const TPalette* Palette;
  };
  // The 15-bit and 16-bit colours are ones that widening by repeated bits restores exactly. Red 8
  // * 5 + 1 = 41 is stored as 5 and comes back as 40 + 1; the 16-bit green 4 * 40 + 2 = 162 is
  // stored as 40 in six bits and comes back as 160 + 2.
  const TCase kCases[] = {
      {pf1bit, {clBlack, clWhite, clWhite, clBlack}, &MonochromePalette()},
      {pf4bit, ColoursOf(SystemPalette16()), &SystemPalette16()},
      {pf8bit, ColoursOf(HalftonePalette256()), &HalftonePalette256()},
      {pf15bit, {RGB(0, 0, 0), RGB(255, 255, 255), RGB(8 * 5 + 1, 255, 16 * 8 + 4)}, nullptr},
      {pf16bit, {RGB(0, 0, 0), RGB(255, 255, 255), RGB(8 * 5 + 1, 4 * 40 + 2, 16 * 8 + 4)}, nullptr},
      {pf32bit, {RGB(1, 2, 3), RGB(250, 128, 7)}, nullptr},
  };
  for (const TCase& c : kCases) {
    const auto bitmap = Strip(c.Colours);
    bitmap->SetPixelFormat(c.Format);
    ASSERT_EQ(bitmap->PixelFormat(), c.Format);
    // The palette is compared here, while the bitmap is still in the indexed format.
    if (c.Palette) {
      EXPECT_EQ(bitmap->GetPalette(), *c.Palette) << c.Format;
    }
    bitmap->SetPixelFormat(pf24bit);
    for (size_t x = 0; x < c.Colours.size(); ++x)
      EXPECT_EQ(bitmap->GetPixelColor(static_cast<int>(x), 0), c.Colours[x]) << "format " << c.Format << " x " << x;
  }
}

TEST(BitmapTest, SixteenBitPixelsUseTheirMasks) {
  const auto bitmap = Strip({RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)});
  bitmap->SetPixelFormat(pf16bit);
  // Joins the two bytes low byte first. The row is fetched at each call, so the lambda holds no
  // pointer from before the change to pf15bit.
  auto pixel = [&](int x) {
    const uint8_t* row = bitmap->ScanLine(0);
    return row[2 * x] | (row[2 * x + 1] << 8);
  };
  EXPECT_EQ(pixel(0), 0xF800);
  EXPECT_EQ(pixel(1), 2016);
  EXPECT_EQ(pixel(2), 31);
  bitmap->SetPixelFormat(pf15bit);
  EXPECT_EQ(pixel(0), 0x7C00);
  EXPECT_EQ(pixel(1), 0x03E0);
}

TEST(BitmapTest, NearColoursGoToTheNearestEntry) {
  const auto bitmap = Strip({RGB(30, 20, 25), RGB(220, 240, 230), RGB(0, 0, 120)});
  bitmap->SetPixelFormat(pf1bit);
  EXPECT_EQ(bitmap->GetPixelColor(0, 0), clBlack);
  EXPECT_EQ(bitmap->GetPixelColor(1, 0), clWhite);
  EXPECT_TRUE(bitmap->Monochrome());
  bitmap->SetPixelFormat(pf24bit);
  // The colour must be set again, because the one-bit format could keep only black or white in its
  // place.
  bitmap->SetPixelColor(2, 0, RGB(0, 0, 120));
  bitmap->SetPixelFormat(pf4bit);
  EXPECT_EQ(bitmap->GetPixelColor(2, 0), RGB(0, 0, 128));
}

TEST(BitmapTest, RowsArePaddedToFourBytes) {
  struct TCase {
    int Width;
    TPixelFormat Format;
    int Bytes;
  };
  // A row's bits are rounded up to whole 32-bit units: 33 one-bit pixels need 5 bytes and take 8,
  // and 5 pixels of 24 bits need 15 and take 16.
  for (const TCase& c : {TCase{1, pf1bit, 4}, TCase{33, pf1bit, 8}, TCase{9, pf4bit, 8}, TCase{5, pf8bit, 8},
                         TCase{3, pf16bit, 8}, TCase{5, pf24bit, 16}, TCase{3, pf32bit, 12}}) {
    TBitmap bitmap(c.Width, 2, c.Format);
    EXPECT_EQ(bitmap.BytesPerScanLine(), c.Bytes) << c.Width << " " << c.Format;
    // The next row down lies at a higher address, so callers may step through the rows by adding
    // the row size.
    EXPECT_EQ(bitmap.ScanLine(1) - bitmap.ScanLine(0), std::abs(c.Bytes)) << c.Width << " " << c.Format;
  }
}

TEST(BitmapTest, ScanLineZeroIsTheTopRowOfAFile) {
  // BMP files store the bottom row first.
  const std::string file = test::TempPath("top.bmp");
  ASSERT_EQ(test::Run("/usr/bin/convert -size 3x2 xc:blue -fill red -draw 'point 0,0' bmp3:" + file), 0);
  TBitmap bitmap;
  bitmap.LoadFromFile(file);
  const uint8_t* top = bitmap.ScanLine(0);
  // Pixels are stored blue, green, red, so 0, 0, 255 is the red point.
  EXPECT_EQ((std::vector<uint8_t>{top[0], top[1], top[2]}), (std::vector<uint8_t>{0, 0, 255}));
  const uint8_t* bottom = bitmap.ScanLine(1);
  EXPECT_EQ((std::vector<uint8_t>{bottom[0], bottom[1], bottom[2]}), (std::vector<uint8_t>{255, 0, 0}));
}

TEST(BitmapTest, BadRowsAndFormatsAreRefused) {
  TBitmap bitmap(4, 3, pf8bit);
  // Calls through this reference reach the const ScanLine, which must check its row too.
  const TBitmap& constant = bitmap;
  for (int row : {-1, 3, 1000}) EXPECT_EQ(ErrorOf([&] { bitmap.ScanLine(row); }), "Indice ligne hors limites") << row;
  EXPECT_EQ(ErrorOf([&] { constant.ScanLine(3); }), "Indice ligne hors limites");
  EXPECT_EQ(ErrorOf([&] { bitmap.SetPixelFormat(pfCustom); }), "Format de pixel incorrect");
  EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
  EXPECT_EQ(ErrorOf([] {
              TBitmap empty;
              empty.ScanLine(0);
            }),
            "Indice ligne hors limites");
}

TEST(BitmapTest, APixelBufferAboveTheLimitIsRefusedBeforeAllocating) {
  EXPECT_EQ(DefaultReadContext().PixelBufferLimit, uint64_t{1} << 30);
  TBitmap bitmap(10, 10, pf24bit);
  // 20000 * 20000 pixels of 3 bytes are 1,200,000,000 bytes, above the limit of 1,073,741,824.
  const std::string error = ErrorOf([&] { bitmap.SetSize(20000, 20000); });
  // Only the start of the message is compared: rfind from position 0 finds the text there or
  // nowhere.
  EXPECT_EQ(error.rfind("Image trop grande", 0), 0u) << error;
  EXPECT_EQ(bitmap.Width(), 10);
}

TEST(BitmapTest, TransparentColourDefaultsToTheBottomLeftPixel) {
  TBitmap bitmap(3, 3, pf24bit);
  bitmap.Fill(RGB(1, 2, 3));
  bitmap.SetPixelColor(0, 2, RGB(9, 8, 7));
  EXPECT_EQ(bitmap.TransparentColor(), RGB(9, 8, 7));
  bitmap.SetMonochrome(true);
  // A monochrome bitmap defaults to white whatever its corner holds: the corner's 9, 8, 7 is
  // nearest to black.
  EXPECT_EQ(bitmap.TransparentColor(), clWhite);
  // A colour set explicitly wins over both defaults, even though no pixel has it.
  bitmap.SetTransparentColor(RGB(5, 5, 5));
  EXPECT_EQ(bitmap.TransparentColor(), RGB(5, 5, 5));
}

}  // namespace
}  // namespace kolbrix::formats
