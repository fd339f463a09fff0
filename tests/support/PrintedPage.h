#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "formats/core/Bitmap.h"
#include "support/TestSupport.h"

// Checks of printed pages: a picture with four coloured quarters is printed, the PDF page is
// rasterised by pdftoppm, and the quarters are looked for where the page layout puts them.
namespace kolbrix::test {

constexpr int kPageDpi = 150;
// A4 at 150 dpi.
constexpr int kA4Width = 1240;
constexpr int kA4Height = 1754;

// Paints red, green, blue and black quarters, left to right and top to bottom.
inline void PaintQuarters(formats::TBitmap& bitmap) {
  const int width = bitmap.Width(), height = bitmap.Height();
  bitmap.SetPixelFormat(formats::pf24bit);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      const uint8_t r = !right && !bottom ? 255 : 0, g = right && !bottom ? 255 : 0, b = !right && bottom ? 255 : 0;
      row[3 * x] = b;
      row[3 * x + 1] = g;
      row[3 * x + 2] = r;
    }
  }
}

// The only page of a PDF file, an A4 page, at 150 dpi.
inline TRgbImage RasterisedPage(const std::string& pdf) {
  const std::string info = Output("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)\n"), std::string::npos) << info;
  const std::string stem = pdf + "-page";
  EXPECT_EQ(Run("pdftoppm -r " + std::to_string(kPageDpi) + " -singlefile '" + pdf + "' '" + stem + "'"), 0);
  return ReadPnm(stem + ".ppm");
}

struct TInkBox {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // right and bottom exclusive
};

// The smallest box around every pixel darker than mid-grey in one of its channels.
inline TInkBox InkBox(const TRgbImage& page) {
  TInkBox box{page.Width, page.Height, 0, 0};
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x) {
      const uint8_t* p = &page.Rgb[(static_cast<std::size_t>(y) * page.Width + x) * 3];
      if (std::min({p[0], p[1], p[2]}) >= 128) continue;
      box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
    }
  return box;
}

inline std::array<uint8_t, 3> PixelAt(const TRgbImage& page, int x, int y) {
  const uint8_t* p = &page.Rgb[(static_cast<std::size_t>(y) * page.Width + x) * 3];
  return {p[0], p[1], p[2]};
}

// The page carries the quartered picture in the box given in millimetres from the paper's
// corner, within one pixel (and the half pixel by which a rasteriser rounds a picture's edges
// out to whole pixels), in its colours.
inline void ExpectPictureAt(const TRgbImage& page, double left, double top, double width, double height) {
  const auto pixels = [](double mm) { return mm / 25.4 * kPageDpi; };
  const TInkBox ink = InkBox(page);
  EXPECT_NEAR(ink.Left, pixels(left), 1.5);
  EXPECT_NEAR(ink.Top, pixels(top), 1.5);
  EXPECT_NEAR(ink.Right, pixels(left + width), 1.5);
  EXPECT_NEAR(ink.Bottom, pixels(top + height), 1.5);
  const int x1 = (3 * ink.Left + ink.Right) / 4, x2 = (ink.Left + 3 * ink.Right) / 4;
  const int y1 = (3 * ink.Top + ink.Bottom) / 4, y2 = (ink.Top + 3 * ink.Bottom) / 4;
  const auto expectColour = [&](int x, int y, std::array<int, 3> rgb) {
    const auto p = PixelAt(page, x, y);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], rgb[c], 2) << "at " << x << ", " << y;
  };
  expectColour(x1, y1, {255, 0, 0});
  expectColour(x2, y1, {0, 255, 0});
  expectColour(x1, y2, {0, 0, 255});
  expectColour(x2, y2, {0, 0, 0});
}

// Where the page layout puts a picture of the given size, in millimetres on the paper: its
// size on a 96 dpi screen when it fits the 169.33 x 254 mm box, else fitted into the box, and
// centred in the box.
struct TPaperBox {
  double Left, Top, Width, Height;
};
inline TPaperBox ExpectedPlace(int pictureWidth, int pictureHeight) {
  constexpr double kBoxLeft = 10 + 10.31875, kBoxTop = 10 + 11.641666666666667;
  constexpr double kBoxWidth = 169.33333333333333, kBoxHeight = 254;
  double w = pictureWidth / 96.0 * 25.4, h = pictureHeight / 96.0 * 25.4;
  if (w > kBoxWidth || h > kBoxHeight) {
    const double scale = std::min(kBoxWidth / w, kBoxHeight / h);
    w *= scale;
    h *= scale;
  }
  return {kBoxLeft + (kBoxWidth - w) / 2, kBoxTop + (kBoxHeight - h) / 2, w, h};
}

}  // namespace kolbrix::test
