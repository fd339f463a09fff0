/*
 * Checks the picture resampler against ImageMagick's Lanczos filter and against its own results. A
 * synthetic picture full of fine detail is written to a file for ImageMagick and passed in memory
 * to ResampleBitmap, then both results are compared channel by channel. Further tests cover flat
 * colour, pixel formats, thread counts and the size limit.
 */
#include "view/Resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "PixelTestSupport.h"
#include "formats/core/Palettes.h"
#include "support/TestSupport.h"

namespace kolbrix::view {
namespace {

using namespace formats;

// Fine detail that nearest-pixel sampling turns into moiré: red is a zone plate whose rings
// reach two pixels apart at the corners, green a checkerboard of single pixels, blue a ramp.
std::unique_ptr<TBitmap> FineDetail(int width, int height) {
  // The phase a * r * r grows by 2 * a * r per pixel, which reaches pi at the corner distance:
  // half a ring per pixel. For 240 x 180 that distance is 150 and a is pi / 300.
  const double a = std::numbers::pi / (2 * std::hypot(width / 2.0, height / 2.0));
  return test::PatternBitmap(width, height, [=](int x, int y) {
    const double dx = x - width / 2.0, dy = y - height / 2.0;
    return test::TRgb{static_cast<int>(std::lround(127.5 + 127.5 * std::cos(a * (dx * dx + dy * dy)))),
                      (x + y) % 2 ? 255 : 0, 255 * x / (width - 1)};
  });
}

// Integer division picks the source pixel at or before the exact position: from 240 columns to 30,
// target column 1 reads source column 8 and skips the seven between.
test::TRgbImage Nearest(const TBitmap& source, int width, int height) {
  const auto picked = test::PatternBitmap(width, height, [&](int x, int y) {
    return test::PixelAt(source, x * source.Width() / width, y * source.Height() / height);
  });
  return test::ToRgb(*picked);
}

TEST(Resample, MatchesImageMagicksLanczosWhereNearestPixelsWouldAlias) {
  const auto detail = FineDetail(240, 180);
  const std::string file = test::TempPath("fine-detail.ppm");
  test::WritePpm(file, test::ToRgb(*detail));
  struct TCase {
    int Width, Height;
  };
  // Down by odd factors, by eight, up, and down one way while up the other.
  const TCase kCases[] = {{65, 49}, {30, 22}, {600, 450}, {97, 400}, {240, 7}, {1, 1}};
  for (const TCase& c : kCases) {
    const std::string size = std::to_string(c.Width) + "x" + std::to_string(c.Height);
    SCOPED_TRACE(size);
    TBitmap resampled;
    ResampleBitmap(*detail, c.Width, c.Height, resampled);
    // The exclamation mark makes ImageMagick ignore the aspect ratio; without it 97x400 would come
    // back in another size and could not be compared.
    const test::TRgbImage magick = test::DecodeWithImageMagick(file, "-filter Lanczos -resize " + size + "!");
    // ImageMagick cuts its sums down where they are rounded here: about half the samples are one
    // level apart.
    EXPECT_LE(test::MeanChannelDifference(magick, test::ToRgb(resampled)), 0.7);
    EXPECT_LE(test::MaxChannelDifference(magick, test::ToRgb(resampled)), 2);
    // Holds for 65x49, 30x22 and 1x1. Where a side is kept or enlarged, nearest pixels lose less,
    // so no minimum difference is asked there.
    if (c.Width < 240 && c.Height < 180) {
      EXPECT_GE(test::MeanChannelDifference(magick, Nearest(*detail, c.Width, c.Height)), 20);
    }
  }
}

TEST(Resample, KeepsAPlainColourToTheEdges) {
  const auto plain = test::SolidBitmap(37, 23, {200, 17, 90});
  for (const auto& [width, height] : {std::pair{5, 3}, {100, 61}, {37, 1}}) {
    TBitmap resampled;
    ResampleBitmap(*plain, width, height, resampled);
    EXPECT_EQ(
        test::FirstDifference(test::ToRgb(*test::SolidBitmap(width, height, {200, 17, 90})), test::ToRgb(resampled)),
        "")
        << width << "x" << height;
  }
}

TEST(Resample, KeepsGreyLevelsAndFourBytePixelsInTheirFormat) {
  const auto colour = FineDetail(64, 48);
  TBitmap grey;
  grey.Assign(*colour);
  grey.SetPixelFormat(pf8bit);
  grey.SetPalette(GreyPalette(256));
  TBitmap four;
  four.Assign(*colour);
  four.SetPixelFormat(pf32bit);
  TBitmap indexed;
  indexed.Assign(*colour);
  indexed.SetPixelFormat(pf4bit);
  // Grey and four-byte sources keep their format, while the 4-bit one must come out as 24-bit,
  // since blended colours need not be in its palette.
  const std::pair<const TBitmap*, TPixelFormat> kCases[] = {{&grey, pf8bit}, {&four, pf32bit}, {&indexed, pf24bit}};
  for (const auto& [source, format] : kCases) {
    TBitmap resampled;
    ResampleBitmap(*source, 20, 15, resampled);
    EXPECT_EQ(resampled.PixelFormat(), format);
    TBitmap expected;
    TBitmap shown;
    shown.Assign(*source);
    shown.SetPixelFormat(pf24bit);
    ResampleBitmap(shown, 20, 15, expected);
    // Grey levels resampled alone are the grey of the resampled colours.
    EXPECT_LE(test::MaxChannelDifference(test::ToRgb(expected), test::ToRgb(resampled)), 1) << format;
  }
  EXPECT_EQ(grey.GetPalette(), GreyPalette(256));
}

// Compares one thread with four for exact equality, so a row's result may not depend on which
// thread computes it.
TEST(Resample, ThreadsShareTheRowsWithoutChangingThem) {
  const auto detail = FineDetail(600, 450);
  TBitmap alone, shared;
  ResampleBitmap(*detail, 310, 701, alone, 1);
  ResampleBitmap(*detail, 310, 701, shared, 4);
  EXPECT_EQ(test::FirstDifference(test::ToRgb(alone), test::ToRgb(shared)), "");
}

TEST(Resample, RefusesAPictureAboveTheSourcesLimit) {
  auto small = test::SolidBitmap(10, 10, {1, 2, 3});
  small->SetPixelBufferLimit(1000);
  TBitmap resampled;
  // The limit is set on the source while the target is a fresh bitmap, so the refusal has to come
  // from the source's setting. Searching backwards from position 0 can match at the start alone,
  // which leaves the rest of the message free.
  EXPECT_EQ(test::ErrorOf([&] { ResampleBitmap(*small, 100, 100, resampled); }).rfind("Image trop grande", 0), 0u);
}

}  // namespace
}  // namespace kolbrix::view
