#include "view/ReportImageLayout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kolbrix::view {
namespace {

using formats::TRect;

// The print page's picture item: 169.33 x 254 mm at 10.32 mm, 11.64 mm in a band that starts
// at the page's 10 mm margins.
constexpr TReportImageItem kPageItem{
    {.Stretch = true, .Center = true}, 103.1875, 116.41666666666667, 1693.3333333333333, 2540.0};
constexpr double kMargin = 100;
constexpr TReportDevice k300Dpi{300, 300, 0, 0};
// At 300 dpi the item's box is (240, 256, 2240, 3256): 2000 x 3000 device pixels.
constexpr TRect kBox300{240, 256, 2240, 3256};

struct TPaintCase {
  const char* Name;
  TReportImageSettings Settings;
  int PictureWidth, PictureHeight;
  TRect Expected;
};
void PrintTo(const TPaintCase& c, std::ostream* out) { *out << c.Name; }

class ReportImagePaintTest : public testing::TestWithParam<TPaintCase> {};

TEST_P(ReportImagePaintTest, PlacesThePictureInTheItem) {
  const TPaintCase& c = GetParam();
  EXPECT_EQ(ReportImagePaintRect(c.Settings, c.PictureWidth, c.PictureHeight, 640, 960), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Items, ReportImagePaintTest,
    testing::Values(
        TPaintCase{"WideFitsToWidthCentred", {}, 1280, 480, {0, 360, 640, 600}},
        TPaintCase{"TallFitsToHeightCentred", {}, 640, 1920, {160, 0, 480, 960}},
        TPaintCase{"SmallKeepsItsSize", {}, 320, 480, {160, 240, 480, 720}},
        // 640 / 1280 * 481 = 240.5 rounds to the even 240.
        TPaintCase{"FitRoundsHalfToEven", {}, 1280, 481, {0, 360, 640, 600}},
        // Too wide, then still too high after fitting the width.
        TPaintCase{"FitsWidthThenHeight", {}, 1000, 2000, {80, 0, 560, 960}},
        TPaintCase{"FitWithoutCenterAtCorner", {.Stretch = true, .Center = false}, 1280, 480, {0, 0, 640, 240}},
        TPaintCase{"CentredNaturalSizeOverflows", {.Stretch = false, .Center = true}, 1280, 480, {-320, 240, 960, 720}},
        TPaintCase{"NaturalSizeAtCorner", {.Stretch = false, .Center = false}, 1280, 480, {0, 0, 1280, 480}}),
    [](const testing::TestParamInfo<TPaintCase>& info) { return std::string(info.param.Name); });

struct TPrintCase {
  const char* Name;
  TReportImageSettings Settings;
  int PictureWidth, PictureHeight;
  double ScreenPixelsPerInch;
  TReportDevice Device;
  TReportImageDraw Draw;
  TRect Box, Target;
};
void PrintTo(const TPrintCase& c, std::ostream* out) { *out << c.Name; }

class ReportImagePrintTest : public testing::TestWithParam<TPrintCase> {};

TEST_P(ReportImagePrintTest, PlacesThePictureOnTheDevice) {
  const TPrintCase& c = GetParam();
  TReportImageItem item = kPageItem;
  item.Settings = c.Settings;
  const TReportImagePrint print =
      ReportImagePrintRect(item, kMargin, kMargin, c.PictureWidth, c.PictureHeight, c.ScreenPixelsPerInch, c.Device);
  EXPECT_EQ(print.Draw, c.Draw);
  EXPECT_EQ(print.Box, c.Box);
  EXPECT_EQ(print.Target, c.Target);
}

using enum TReportImageDraw;

INSTANTIATE_TEST_SUITE_P(
    Pages, ReportImagePrintTest,
    testing::Values(
        // Smaller than the item: its size on the screen, centred in the box.
        TPrintCase{
            "SmallAtNaturalSizeCentred", {}, 320, 480, 96, k300Dpi, NaturalSize, kBox300, {740, 1006, 1740, 2506}},
        TPrintCase{"SmallAtCornerWithoutCenter",
                   {.Stretch = true, .Center = false},
                   320,
                   480,
                   96,
                   k300Dpi,
                   NaturalSize,
                   kBox300,
                   {240, 256, 1240, 1756}},
        TPrintCase{"ExactlyTheItemFillsTheBox", {}, 640, 960, 96, k300Dpi, NaturalSize, kBox300, kBox300},
        // Larger than the item: fitted to the box's width or height and centred on the other side.
        TPrintCase{"WideFittedToWidth", {}, 2000, 1000, 96, k300Dpi, Fitted, kBox300, {240, 1256, 2240, 2256}},
        TPrintCase{"TallFittedToHeight", {}, 1000, 3000, 96, k300Dpi, Fitted, kBox300, {740, 256, 1740, 3256}},
        // 2000 * 1000 / 2001 = 999.5 and (3000 - 999) / 2 = 1000.5 both truncate.
        TPrintCase{"FitTruncates", {}, 2001, 1000, 96, k300Dpi, Fitted, kBox300, {240, 1256, 2240, 2255}},
        TPrintCase{"OnePixelWiderIsFitted", {}, 641, 960, 96, k300Dpi, Fitted, kBox300, {240, 258, 2240, 3253}},
        // Without Stretch a large picture keeps its physical size; the box clips it.
        TPrintCase{"LargeWithoutStretchClipped",
                   {.Stretch = false, .Center = true},
                   2000,
                   1000,
                   96,
                   k300Dpi,
                   NaturalSize,
                   kBox300,
                   {-1885, 194, 4365, 3319}},
        TPrintCase{"EmptyFillsTheBox", {}, 0, 0, 96, k300Dpi, FillBox, kBox300, kBox300},
        // A denser screen makes the item larger in pixels and the picture smaller on paper.
        TPrintCase{"DenseScreen", {}, 700, 1000, 120, k300Dpi, NaturalSize, kBox300, {365, 506, 2115, 3006}},
        // Positions round to the nearest device pixel: 959.94 and 1022.44.
        TPrintCase{"HighResolutionRounds",
                   {},
                   2000,
                   1000,
                   96,
                   {1200, 1200, 0, 0},
                   Fitted,
                   {960, 1022, 8960, 13022},
                   {960, 5022, 8960, 9022}},
        // A device whose origin is the printable area's corner shifts positions, not lengths.
        TPrintCase{"UnprintableMargin",
                   {},
                   320,
                   480,
                   96,
                   {300, 300, 50, 40},
                   NaturalSize,
                   {190, 216, 2190, 3216},
                   {690, 966, 1690, 2466}}),
    [](const testing::TestParamInfo<TPrintCase>& info) { return std::string(info.param.Name); });

TEST(ReportImageItemTest, ItemSizeOnTheScreen) {
  EXPECT_EQ(kPageItem.ScreenWidth(96), 640);
  EXPECT_EQ(kPageItem.ScreenHeight(96), 960);
}

}  // namespace
}  // namespace kolbrix::view
