#include "view/DrawRect.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

#include "support/TestSupport.h"

namespace kolbrix::view {
namespace {

using formats::TRect;

struct TLayoutCase {
  const char* Name;
  TViewLayout Layout;
  int PictureWidth, PictureHeight, ClientWidth, ClientHeight;
  TRect Expected;
};

void PrintTo(const TLayoutCase& c, std::ostream* out) { *out << c.Name; }

constexpr TViewLayout kMainView{.Stretch = false, .Proportional = true, .Center = true};

class DrawRectTest : public testing::TestWithParam<TLayoutCase> {};

TEST_P(DrawRectTest, PlacesThePicture) {
  const TLayoutCase& c = GetParam();
  EXPECT_EQ(DrawRect(c.Layout, c.PictureWidth, c.PictureHeight, c.ClientWidth, c.ClientHeight), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DrawRectTest,
    testing::Values(
        // The main window's view, centred and proportional.
        TLayoutCase{"Wide", kMainView, 2000, 1000, 972, 625, {0, 69, 972, 555}},
        TLayoutCase{"Tall", kMainView, 1000, 2000, 972, 625, {330, 0, 642, 625}},
        TLayoutCase{"Square", kMainView, 1000, 1000, 972, 625, {173, 0, 798, 625}},
        TLayoutCase{"SmallIsNotEnlarged", kMainView, 400, 300, 972, 625, {286, 162, 686, 462}},
        // Wide but still too tall after fitting the width: the height decides.
        TLayoutCase{"WideRefitToHeight", kMainView, 1100, 1000, 972, 625, {142, 0, 829, 625}},
        // Tall but still too wide after fitting the height.
        TLayoutCase{"TallRefitToWidth", {.Proportional = true}, 300, 301, 100, 400, {0, 0, 300, 301}},
        TLayoutCase{
            "TallRefitToWidthCentred", {.Proportional = true, .Center = true}, 300, 301, 100, 400, {0, 150, 100, 250}},
        TLayoutCase{"EmptyPicture", kMainView, 0, 0, 972, 625, {486, 312, 486, 312}},
        TLayoutCase{"ZeroHeightTooWide", {.Proportional = true, .Center = true}, 2000, 0, 972, 625, {0, 0, 972, 625}},
        // Stretch fills the client whatever the other settings say.
        TLayoutCase{"StretchWinsOverProportional",
                    {.Stretch = true, .Proportional = true},
                    2000,
                    1000,
                    972,
                    625,
                    {0, 0, 972, 625}},
        TLayoutCase{"StretchEnlarges", {.Stretch = true}, 10, 10, 972, 625, {0, 0, 972, 625}},
        // Without Center the proportional size is dropped: natural size at the top-left corner.
        TLayoutCase{"ProportionalWithoutCenter", {.Proportional = true}, 2000, 1000, 972, 625, {0, 0, 2000, 1000}},
        TLayoutCase{"CentredOnly", {.Center = true}, 400, 300, 972, 625, {286, 162, 686, 462}},
        // (90 - 101) div 2 truncates toward zero: -5, and (90 - 100) div 2 is -5 too.
        TLayoutCase{"OddOverflowTruncates", {.Center = true}, 101, 50, 90, 50, {-5, 0, 96, 50}},
        TLayoutCase{"OddOverflowByOne", {.Center = true}, 11, 10, 10, 10, {0, 0, 11, 10}},
        TLayoutCase{"OddOverflowByThree", {.Center = true}, 13, 10, 10, 10, {-1, 0, 12, 10}},
        // Zoom grows from the natural size: half the growth on each side when centred.
        TLayoutCase{
            "ZoomCentred", {.Center = true, .ZoomX = 150, .ZoomY = 150}, 100, 100, 100, 100, {-25, -25, 125, 125}},
        TLayoutCase{"ZoomTopLeft", {.ZoomX = 150, .ZoomY = 200}, 100, 100, 500, 500, {0, 0, 150, 200}},
        TLayoutCase{
            "ZoomOutCentred", {.Center = true, .ZoomX = 50, .ZoomY = 50}, 100, 100, 300, 300, {125, 125, 175, 175}},
        // The zoom is relative to the natural size even when Proportional reduced the picture.
        TLayoutCase{"ZoomAfterFit",
                    {.Proportional = true, .Center = true, .ZoomX = 110, .ZoomY = 110},
                    2000,
                    1000,
                    972,
                    625,
                    {-100, 19, 1072, 605}},
        TLayoutCase{"ZoomTruncates", {.ZoomX = 133, .ZoomY = 101}, 10, 10, 100, 100, {0, 0, 13, 10}},
        TLayoutCase{
            "ExtremeZoomIsClamped", {.ZoomX = INT_MAX, .ZoomY = 100}, 30000, 10, 100, 100, {0, 0, INT_MAX, 10}}),
    [](const testing::TestParamInfo<TLayoutCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kolbrix::view
