/*
 * Checks the two calculations that place the folder browser: PackedCentre puts the centre of a
 * window's bounds into 32 bits, y above x, and BrowserPosition turns that into a top-left corner
 * inside the work area.
 */
#include "app/FolderBrowser.h"

#include <gtest/gtest.h>

namespace kolbrix::app {
namespace {

using formats::TPoint;
using formats::TRect;

TEST(FolderBrowser, TheCentreIsPackedInTwoSixteenBitHalves) {
  EXPECT_EQ(PackedCentre({136, 147, 1144, 877}), (512u << 16) | 640u);
  EXPECT_EQ(PackedCentre({0, 0, 101, 51}), (25u << 16) | 50u) << "halves truncated";
  // Halves round down, also below zero: -101 / 2 gives -51, not -50.
  EXPECT_EQ(PackedCentre({-101, -3, 0, 0}), (0xFFFEu << 16) | 0xFFCDu) << "-51 and -2 in 16 bits";
}

TEST(FolderBrowser, OpensCentredAndPushedInsideTheWorkArea) {
  struct TCase {
    const char* Name;
    TRect Bounds;
    int Width, Height;
    TPoint Expected;
  };
  const TRect workArea{0, 0, 1280, 994};  // a task bar of 30 pixels at the bottom
  // The corner is the centre minus half the size, then at most one push on each axis: 1500 wide
  // from centre 640 starts at -110 and moves to 0, but from centre 1200 it moves to 1280 - 1500 =
  // -220. In the last case, x = 40001 reads as -25535 in 16 bits.
  const TCase cases[] = {
      {"centred", {136, 147, 1144, 877}, 400, 300, {440, 362}},
      {"odd width", {0, 0, 101, 51}, 31, 11, {35, 20}},
      {"past the left edge", {-300, 100, 100, 500}, 400, 300, {0, 150}},
      {"past the right edge", {1000, 100, 1400, 500}, 400, 300, {880, 150}},
      {"past the bottom, above the task bar", {100, 800, 500, 1200}, 400, 300, {100, 694}},
      {"above the screen", {100, -900, 500, -100}, 400, 300, {100, 0}},
      {"wider than the work area", {0, 0, 1280, 994}, 1500, 300, {0, 347}},
      {"wider than the work area, pushed from the right", {1000, 0, 1400, 994}, 1500, 300, {-220, 347}},
      {"beyond 16 bits", {40000, 0, 40002, 2}, 400, 300, {0, 0}},
  };
  for (const TCase& c : cases) {
    const TPoint position = BrowserPosition(PackedCentre(c.Bounds), c.Width, c.Height, workArea);
    EXPECT_EQ(position.X, c.Expected.X) << c.Name;
    EXPECT_EQ(position.Y, c.Expected.Y) << c.Name;
  }
}

}  // namespace
}  // namespace kolbrix::app
