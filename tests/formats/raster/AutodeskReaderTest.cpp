/*
 * Checks the Autodesk reader against files built in memory, so the expected colours follow from
 * arithmetic. One helper writes the header, palette and pixel indices, another computes the
 * picture those bytes must give, and the tests compare the two after a direct load, after opening
 * by extension and after conversion to BMP. Both helpers use the same palette and pixel formulas,
 * so a change to one needs the same change in the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/raster/AutodeskReader.h"
#include "formats/raster/SmallRasterFixtures.h"

namespace kolbrix::test {
namespace {

using formats::TAutodeskGraphic;

// Palette entry k is (k mod 64, 63 - k mod 64, k div 4); pixel (x, y) is (x + 3 y) mod 256.
std::vector<uint8_t> AutodeskFile(int width, int height) {
  std::vector<uint8_t> bytes(32);
  bytes[0] = 0x19;
  bytes[1] = 0x91;
  PutLE16(bytes, 2, width);
  PutLE16(bytes, 4, height);
  for (int k = 0; k < 256; ++k) bytes.insert(bytes.end(), {uint8_t(k % 64), uint8_t(63 - k % 64), uint8_t(k / 4)});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bytes.push_back(static_cast<uint8_t>(x + 3 * y));
  return bytes;
}

TRgbImage Shown(int width, int height) {
  TRgbImage image{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int k = (x + 3 * y) % 256;
      // The stored palette values run from 0 to 63 and are shown times four: entry 63 is stored as
      // (63, 0, 15) and shown as (252, 0, 60).
      image.Rgb.insert(image.Rgb.end(), {uint8_t(k % 64 * 4), uint8_t((63 - k % 64) * 4), uint8_t(k / 4 * 4)});
    }
  return image;
}

TEST(AutodeskReader, ReadsRowsFromTheTopWithItsPaletteTimesFour) {
  TAutodeskGraphic picture;
  Load(picture, AutodeskFile(90, 7));
  EXPECT_EQ(picture.PixelFormat(), formats::pf8bit);
  EXPECT_EQ(picture.GetPalette()[63], (formats::TPaletteEntry{252, 0, 60, 0}));
  EXPECT_EQ(FirstDifference(Shown(90, 7), ToRgb(picture)), "");
}

TEST(AutodeskReader, RefusesBrokenFilesWithClearErrors) {
  std::vector<uint8_t> newStyle = AutodeskFile(4, 4);
  newStyle[0] = 0x12;
  std::vector<uint8_t> huge = AutodeskFile(4, 4);
  // The header now promises 65535 by 65535 pixels while 16 index bytes follow the palette, so the
  // load has to end in the stream's read error.
  PutLE16(huge, 2, 65535);
  PutLE16(huge, 4, 65535);
  EXPECT_EQ(LoadError<TAutodeskGraphic>(newStyle), "Cannot load image. Only old style Autodesk images are supported.");
  EXPECT_EQ(LoadError<TAutodeskGraphic>(huge), "Erreur de lecture du flux");
  ExpectEveryPrefixFails<TAutodeskGraphic>(AutodeskFile(5, 3));
}

TEST(AutodeskReader, TellsItsFactsFromTheHeaderAsADecodeReadsThem) {
  ExpectFactsOfTheDecode<TAutodeskGraphic>(AutodeskFile(33, 12), "pic", 8);
  // With 300 rows, 3 * y passes 255, so this one-pixel-wide picture also covers indices that wrap
  // around.
  ExpectFactsOfTheDecode<TAutodeskGraphic>(AutodeskFile(1, 300), "cel", 8);
}

TEST(AutodeskReader, OpensAndConvertsThroughBothExtensions) {
  for (const std::string extension : {"pic", "cel"}) {
    const std::string file = TempPath("picture." + extension);
    WriteFile(file, AutodeskFile(33, 12));
    std::string className;
    EXPECT_EQ(FirstDifference(Shown(33, 12), OpenThroughRegistry(file, &className)), "") << extension;
    EXPECT_EQ(className, "TAutodeskGraphic");
    EXPECT_EQ(FirstDifference(Shown(33, 12), ConvertedToBmp(file)), "") << extension;
  }
}

}  // namespace
}  // namespace kolbrix::test
