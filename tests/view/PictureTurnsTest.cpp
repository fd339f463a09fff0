/*
 * Checks quarter turns, half turns and mirroring of a TPicture. The expected pixels come from
 * ImageMagick's result for the same file, from hand-placed pixels, or from the picture itself
 * after operations that cancel out. RotateBitmap takes a source and a target, which may be the
 * same picture, while MirrorPicture works in place. Tests that load a file call
 * RegisterFileFormats first.
 */
#include "view/PictureTurns.h"

#include <gtest/gtest.h>

#include "PixelTestSupport.h"
#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/jpeg/JpegImage.h"
#include "support/TestSupport.h"

namespace kolbrix::view {
namespace {

using namespace formats;

// A picture of noise made by ImageMagick, opened as the program opens it. The sizes are odd and
// larger than the tiles the turn works in.
std::string Noise(const std::string& name) {
  const std::string file = test::TempPath(name);
  EXPECT_EQ(test::Run("/usr/bin/convert -seed 11 -size 131x70 plasma:fractal -type TrueColor bmp3:" + file), 0);
  return file;
}

// Works only while the picture holds a TBitmap: the cast result is dereferenced unchecked, so a
// JPEG has to be converted first.
test::TRgbImage Pixels(const TPicture& picture) {
  return test::ToRgb(*dynamic_cast<const TBitmap*>(picture.Graphic()));
}

TEST(PictureTurns, TurnsAndMirrorsAsImageMagickDoes) {
  RegisterFileFormats();
  const std::string file = Noise("turns.bmp");
  struct TCase {
    const char* Magick;
    std::function<void(TPicture&)> Turn;
  };
  // Positive angles turn clockwise, as ImageMagick's -rotate does. Source and target are the same
  // picture here, so turning in place is covered too.
  const TCase cases[] = {
      {"-rotate 90", [](TPicture& p) { RotateBitmap(90, p, p); }},
      {"-rotate -90", [](TPicture& p) { RotateBitmap(-90, p, p); }},
      {"-rotate 180", [](TPicture& p) { RotateBitmap(180, p, p); }},
      {"-flop", [](TPicture& p) { MirrorPicture(p, mkLeftRight); }},
      {"-flip", [](TPicture& p) { MirrorPicture(p, mkTopBottom); }},
  };
  for (const TCase& c : cases) {
    TPicture picture;
    picture.LoadFromFile(file);
    c.Turn(picture);
    EXPECT_EQ(test::FirstDifference(test::DecodeWithImageMagick(file, c.Magick), Pixels(picture)), "") << c.Magick;
  }
}

TEST(PictureTurns, CornersMoveAsAQuarterTurnMovesThem) {
  const auto bitmap = test::SolidBitmap(640, 480, {0, 0, 0});
  test::SetPixelAt(*bitmap, 0, 0, {255, 0, 0});
  TPicture picture;
  picture.SetGraphic(bitmap.get());
  TPicture clockwise, anticlockwise;
  // The turns write to separate targets, so both start from the untouched picture. Clockwise, (x,
  // y) goes to (479 - y, x), which takes the red corner to (479, 0); anticlockwise it goes to (y,
  // 639 - x), which is (0, 639).
  RotateBitmap(90, picture, clockwise);
  RotateBitmap(-90, picture, anticlockwise);
  const auto& right = *dynamic_cast<const TBitmap*>(clockwise.Graphic());
  const auto& left = *dynamic_cast<const TBitmap*>(anticlockwise.Graphic());
  EXPECT_EQ(right.Width(), 480);
  EXPECT_EQ(right.Height(), 640);
  EXPECT_EQ(test::PixelAt(right, 479, 0), (test::TRgb{255, 0, 0}));
  EXPECT_EQ(test::PixelAt(left, 0, 639), (test::TRgb{255, 0, 0}));
}

TEST(PictureTurns, FourTurnsOrTwoMirrorsRestoreThePicture) {
  RegisterFileFormats();
  TPicture picture;
  picture.LoadFromFile(Noise("restore.bmp"));
  const test::TRgbImage before = Pixels(picture);
  for (int angle : {90, -90}) {
    for (int i = 0; i < 4; ++i) RotateBitmap(angle, picture, picture);
    EXPECT_EQ(Pixels(picture), before) << angle;
  }
  for (TMirrorKind kind : {mkLeftRight, mkTopBottom}) {
    MirrorPicture(picture, kind);
    // Without this check a mirror that did nothing would pass, since the picture would equal its
    // old self at the end.
    EXPECT_NE(Pixels(picture), before);
    MirrorPicture(picture, kind);
    EXPECT_EQ(Pixels(picture), before) << kind;
  }
}

TEST(PictureTurns, EmptyPictures) {
  TPicture picture;
  // Mirroring comes first because it must leave the picture without a graphic, whereas the
  // rotation after it creates a 0 x 0 bitmap.
  MirrorPicture(picture, mkLeftRight);
  EXPECT_EQ(picture.Graphic(), nullptr);
  RotateBitmap(90, picture, picture);
  ASSERT_NE(dynamic_cast<const TBitmap*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 0);
  EXPECT_EQ(picture.Height(), 0);
}

TEST(PictureTurns, MirroringKeepsTheGraphicsClassAndRotationGivesABitmap) {
  RegisterFileFormats();
  const std::string file = test::TempPath("turns.jpg");
  ASSERT_EQ(test::Run("/usr/bin/convert -size 40x20 gradient:red-blue -quality 95 " + file), 0);
  TPicture picture;
  picture.LoadFromFile(file);
  MirrorPicture(picture, mkLeftRight);
  const auto* jpeg = dynamic_cast<const TJPEGImage*>(picture.Graphic());
  ASSERT_NE(jpeg, nullptr);
  TBitmap pixels;
  pixels.Assign(*jpeg);
  // JPEG is lossy, so the two results may differ by up to 2 levels in a channel. The jpeg pointer
  // is read only before the rotation, which puts a TBitmap in its place.
  EXPECT_LE(test::MaxChannelDifference(test::DecodeWithImageMagick(file, "-flop"), test::ToRgb(pixels)), 2);
  RotateBitmap(-90, picture, picture);
  EXPECT_EQ(picture.Graphic()->ClassType().Name, "TBitmap");
  EXPECT_EQ(picture.Width(), 20);
}

TEST(PictureTurns, MirroringKeepsThePixelsOfABitmapShownTransparent) {
  const auto bitmap = test::PatternBitmap(3, 2, [](int x, int y) { return test::TRgb{x * 100, y * 100, 7}; });
  bitmap->SetTransparent(true);  // its bottom-left colour would be left out when drawn
  TPicture picture;
  picture.SetGraphic(bitmap.get());
  MirrorPicture(picture, mkLeftRight);
  const auto& mirrored = *dynamic_cast<const TBitmap*>(picture.Graphic());
  // Mirroring three columns takes x to 2 - x, so the bottom-left pixel lands at (2, 1). It has the
  // colour that transparent drawing would skip, and it must arrive unchanged.
  EXPECT_EQ(test::PixelAt(mirrored, 2, 1), (test::TRgb{0, 100, 7}));
  EXPECT_EQ(test::PixelAt(mirrored, 0, 0), (test::TRgb{200, 0, 7}));
}

}  // namespace
}  // namespace kolbrix::view
