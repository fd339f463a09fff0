#include <QTest>

#include "app/AppTestSupport.h"
#include "formats/core/Bitmap.h"
#include "platform/BitmapImage.h"
#include "view/EffectErrors.h"
#include "widgets/ProEffectImage.h"

namespace kolbrix::test {
namespace {

// A 4 x 2 picture: a red and a blue column pair.
void ShowTwoColours(widgets::TImage& image) {
  formats::TBitmap bitmap(4, 2, formats::pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = bitmap.ScanLine(y) + 3 * x;
      p[0] = x < 2 ? 40 : 230, p[1] = 100, p[2] = x < 2 ? 200 : 10;
    }
  image.Picture().Assign(&bitmap);
}

QRgb ShownAt(QWidget& control, int x, int y) { return control.grab().toImage().pixel(x, y) | 0xff000000; }

TEST(ProEffectImage, ShowsEachEffectAtOnceWhetherItWorksInPlaceOrOnACopy) {
  widgets::TProEffectImage image;
  image.resize(20, 10);
  ShowTwoColours(image);
  image.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&image));
  EXPECT_EQ(ShownAt(image, 0, 0), qRgb(200, 100, 40));
  // In place: the bitmap itself changes without a word, the control repaints all the same.
  image.Effect_Invert();
  EXPECT_EQ(ShownAt(image, 0, 0), qRgb(55, 155, 215));
  image.Effect_Invert();
  // On a copy assigned back.
  image.Effect_GrayScale();
  EXPECT_EQ(ShownAt(image, 0, 1), qRgb(123, 123, 123));
  EXPECT_EQ(ShownAt(image, 10, 5), ShownAt(image, 19, 9)) << "outside the picture: the background";
  // A failing effect leaves the picture as it was.
  EXPECT_THROW(image.Effect_Posterize(0), view::EZeroDivide);
  EXPECT_EQ(ShownAt(image, 0, 1), qRgb(123, 123, 123));
}

TEST(ProEffectImage, LaysOutItsPictureLikeAPictureControl) {
  widgets::TImage image;
  image.resize(40, 30);
  ShowTwoColours(image);
  image.SetCenter(true);
  EXPECT_EQ(ShownAt(image, 18, 14), qRgb(200, 100, 40));
  EXPECT_EQ(ShownAt(image, 21, 15), qRgb(10, 100, 230));
  image.SetStretch(true);
  EXPECT_EQ(ShownAt(image, 0, 0), qRgb(200, 100, 40));
  EXPECT_EQ(ShownAt(image, 39, 29), qRgb(10, 100, 230));
  image.SetAutoSize(true);
  EXPECT_EQ(image.size(), QSize(4, 2));
  image.Picture().SetGraphic(nullptr);
  EXPECT_EQ(image.size(), QSize(4, 2)) << "an empty picture leaves the size";
}

}  // namespace
}  // namespace kolbrix::test
