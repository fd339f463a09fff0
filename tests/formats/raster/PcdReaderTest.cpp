#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"
#include "formats/raster/PcdReader.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

constexpr size_t kBase = 196608;
constexpr size_t kPair = 2304;

// An image pack holding only what the reader looks at: the signature, the orientation byte and
// a Base image of grey luma 100 with neutral chroma (156, 137).
std::vector<uint8_t> ImagePack(uint8_t orientation) {
  std::vector<uint8_t> pack(kBase + 256 * kPair, 100);
  const std::string signature = "PCD_IPI";
  std::copy(signature.begin(), signature.end(), pack.begin() + 2048);
  pack[194635] = orientation;
  for (size_t pair = 0; pair < 256; ++pair) {
    std::fill_n(pack.begin() + kBase + pair * kPair + 1536, 384, 156);
    std::fill_n(pack.begin() + kBase + pair * kPair + 1920, 384, 137);
  }
  return pack;
}

std::unique_ptr<TPCDGraphic> LoadBytes(const std::vector<uint8_t>& bytes) {
  auto pcd = std::make_unique<TPCDGraphic>();
  TMemoryStream stream(bytes);
  pcd->LoadFromStream(stream);
  return pcd;
}

TColor Pixel(const TBitmap& bitmap, int x, int y) { return bitmap.GetPixelColor(x, y); }

TEST(PcdReader, ChromaIsInterpolatedAndConvertedByTheColourFormula) {
  std::vector<uint8_t> pack = ImagePack(0);
  uint8_t* pair0 = &pack[kBase];
  // C1 of columns 0 and 1 of the first pair: 166 and 176; of the second pair 186 and 196.
  pair0[1536] = 166;
  pair0[1537] = 176;
  pair0[kPair + 1536] = 186;
  pair0[kPair + 1537] = 196;
  const auto pcd = LoadBytes(pack);
  ASSERT_EQ(pcd->PixelFormat(), pf24bit);
  // Grey: 1.3584 × 100 = 135.84.
  EXPECT_EQ(Pixel(*pcd, 100, 100), RGB(136, 136, 136));
  // (0, 0): c1 = 166: blue 135.84 + 2.2179 × 10, green 135.84 − 0.4302726 × 10.
  EXPECT_EQ(Pixel(*pcd, 0, 0), RGB(136, 132, 158));
  // (1, 0): c1 = (166 + 176) / 2 = 171.
  EXPECT_EQ(Pixel(*pcd, 1, 0), RGB(136, 129, 169));
  // (0, 1): c1 = (166 + 186) / 2 = 176.
  EXPECT_EQ(Pixel(*pcd, 0, 1), RGB(136, 127, 180));
  // (1, 1): c1 = (166 + 176 + 186 + 196) / 4 = 181.
  EXPECT_EQ(Pixel(*pcd, 1, 1), RGB(136, 125, 191));
}

TEST(PcdReader, OrientationChoosesSizeAndPlacement) {
  const struct {
    uint8_t Orientation;
    int Width;
    int Height;
    // Where the source pixel (767, 0), made bright, lands.
    int X;
    int Y;
  } cases[] = {
      {0, 768, 512, 767, 0}, {1, 512, 768, 0, 0},       // first source row: the left column, read bottom to top
      {2, 768, 512, 767, 0},                            // rows as wide as orientation 0's, placed the same way
      {3, 512, 768, 0, 767}, {0xFC, 768, 512, 767, 0},  // only the two low bits count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Orientation));
    std::vector<uint8_t> pack = ImagePack(c.Orientation);
    pack[kBase + 767] = 180;  // luma of source (767, 0)
    pack[kBase + 768] = 20;   // luma of source (0, 1)
    const auto pcd = LoadBytes(pack);
    ASSERT_EQ(pcd->Width(), c.Width);
    ASSERT_EQ(pcd->Height(), c.Height);
    TMemoryStream header(pack);
    const TImageFacts facts = ReadPcdFacts(header);
    EXPECT_EQ(facts.Width, c.Width);
    EXPECT_EQ(facts.Height, c.Height);
    EXPECT_EQ(facts.BitsPerPixel, 24);
    EXPECT_EQ(Pixel(*pcd, c.X, c.Y), RGB(245, 245, 245));
    const int darkX = c.Width == 768 ? 0 : 1, darkY = c.Orientation % 4 == 1 ? 767 : (c.Width == 768 ? 1 : 0);
    EXPECT_EQ(Pixel(*pcd, darkX, darkY), RGB(27, 27, 27));
  }
}

TEST(PcdReader, DecodesImageMagicksPhotoCdByTheColourFormula) {
  const std::string file = test::TempPath("plasma.pcd");
  ASSERT_EQ(test::Run("/usr/bin/convert -size 768x512 -seed 4 plasma:fractal -blur 0x2 " + file), 0);
  TPCDGraphic pcd;
  pcd.LoadFromFile(file);
  const test::TRgbImage actual = test::ToRgb(pcd);
  // ImageMagick's luma and chroma at full resolution (it upsamples the chroma in its own way),
  // turned into colour by this program's formula.
  const std::string decoded = test::TempPath("plasma-ycc.ppm");
  ASSERT_EQ(test::Run("/usr/bin/convert " + file + " -set colorspace sRGB -depth 8 " + decoded), 0);
  const test::TRgbImage ycc = test::ReadPnm(decoded);
  test::TRgbImage expected = ycc;
  auto channel = [](double v) { return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); };
  for (size_t i = 0; i < ycc.Rgb.size(); i += 3) {
    const double y = 1.3584 * ycc.Rgb[i], c1 = ycc.Rgb[i + 1] - 156.0, c2 = ycc.Rgb[i + 2] - 137.0;
    expected.Rgb[i] = channel(y + 1.8215 * c2);
    expected.Rgb[i + 1] = channel(y - 0.9271435 * c2 - 0.4302726 * c1);
    expected.Rgb[i + 2] = channel(y + 2.2179 * c1);
  }
  ASSERT_EQ(actual.Width, expected.Width);
  ASSERT_EQ(actual.Height, expected.Height);
  double total = 0;
  for (size_t i = 0; i < actual.Rgb.size(); ++i) total += std::abs(actual.Rgb[i] - expected.Rgb[i]);
  EXPECT_LT(total / actual.Rgb.size(), 1.0);
  EXPECT_LE(test::MaxChannelDifference(expected, actual), 4);
}

TEST(PcdReader, RefusesWhatIsNotAPhotoCd) {
  std::vector<uint8_t> notPcd = ImagePack(0);
  notPcd[2050] = 'X';
  EXPECT_EQ(test::ErrorOf([&] { LoadBytes(notPcd); }), "PCD: wrong image format.");
  const auto factsError = [](std::vector<uint8_t> bytes) {
    return test::ErrorOf([&] {
      TMemoryStream stream(std::move(bytes));
      ReadPcdFacts(stream);
    });
  };
  EXPECT_EQ(factsError(notPcd), "PCD: wrong image format.");
  EXPECT_EQ(test::ErrorOf([&] { LoadBytes({1, 2, 3}); }), "PCD: wrong image format.");
  const std::vector<uint8_t> pack = ImagePack(0);
  for (const size_t length : {size_t{2055}, size_t{194635}, size_t{194636}, kBase + 1000, pack.size() - 1}) {
    EXPECT_EQ(test::ErrorOf([&] {
                LoadBytes({pack.begin(), pack.begin() + length});
              }),
              "Erreur de lecture du flux")
        << length;
    EXPECT_EQ(factsError({pack.begin(), pack.begin() + length}), "Erreur de lecture du flux") << length;
  }
}

}  // namespace
}  // namespace kolbrix::formats
