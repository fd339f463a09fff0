/*
 * Checks how the picture view places, scales and blends its picture, by grabbing real pixels from
 * the screen widget. The fixture puts the view on a parent of a known colour, so a pixel the view
 * leaves out shows that colour. Most tests set the layout options, hand over a picture made of
 * coloured cells and read pixels just inside and just outside the expected edges. Coordinates in
 * the grabbed image count from the view's own corner.
 */
#include <QTest>

#include <set>

#include "app/AppTestSupport.h"
#include "formats/core/Bitmap.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::test {
namespace {

using formats::TBitmap;
using formats::TColor;
using widgets::TImageColorizer;

const QColor kBackground(10, 20, 30);

// A view of 100 x 80 at (10, 10) on a parent of a known colour, as the main window holds it.
class ImageColorizerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Without this the parent would not paint its palette colour, and the background checks would
    // have nothing fixed to compare with.
    parent_.setAutoFillBackground(true);
    QPalette palette = parent_.palette();
    palette.setColor(QPalette::Window, kBackground);
    parent_.setPalette(palette);
    parent_.resize(120, 100);
    // The parent deletes the view as its Qt child, so the raw pointer needs no delete.
    view_ = new TImageColorizer(&parent_);
    view_->setGeometry(10, 10, 100, 80);
    parent_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent_));
  }

  void Show(const TBitmap& bitmap) { view_->PictureOriginal().SetGraphic(&bitmap); }

  // What the view shows, grabbed with the parent behind it.
  QImage Shown() {
    // Runs the event loop briefly so that pending repaints and layout changes are handled before
    // the grab. The RGB32 format then gives opaque pixels, which compare directly with qRgb
    // values.
    QTest::qWait(1);
    return parent_.grab(view_->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
  }

  QWidget parent_;
  TImageColorizer* view_ = nullptr;
};

// A picture of colour cells, each cellSize pixels wide and high.
std::unique_ptr<TBitmap> Cells(int columns, int rows, int cellSize, const std::vector<TColor>& colors) {
  auto bitmap = std::make_unique<TBitmap>(columns * cellSize, rows * cellSize);
  // Cells take their colours row by row and start over when the list is used up, so four colours
  // on a 4 x 4 grid give four plain columns.
  for (int y = 0; y < bitmap->Height(); ++y)
    for (int x = 0; x < bitmap->Width(); ++x)
      bitmap->SetPixelColor(x, y, colors[((y / cellSize) * columns + x / cellSize) % colors.size()]);
  return bitmap;
}

QRgb ToQRgb(TColor c) { return qRgb(formats::GetRValue(c), formats::GetGValue(c), formats::GetBValue(c)); }

const TColor kRed = formats::RGB(220, 0, 0);
const TColor kGreen = formats::RGB(0, 200, 0);
const TColor kBlue = formats::RGB(0, 0, 230);
const TColor kWhite = formats::clWhite;

TEST_F(ImageColorizerTest, HasItsDefaultsAndSetterRules) {
  TImageColorizer fresh;
  EXPECT_EQ(fresh.size(), QSize(105, 105));
  EXPECT_FALSE(fresh.Center() || fresh.Proportional() || fresh.Stretch() || fresh.Transparent() || fresh.AutoSize());
  EXPECT_EQ(fresh.ZoomX(), 100);
  EXPECT_TRUE(fresh.ZoomEven());
  fresh.SetZoomX(150);
  // The zoom is even by default, so setting X carries Y along; once it is uneven, the two hold
  // separate values.
  EXPECT_EQ(fresh.ZoomY(), 150);
  fresh.SetZoomEven(false);
  fresh.SetZoomX(120);
  fresh.SetZoomY(80);
  EXPECT_EQ(fresh.ZoomX(), 120);
  fresh.SetZoomEven(true);
  EXPECT_EQ(fresh.ZoomY(), 120) << "ZoomX wins when the zoom becomes even";
  fresh.SetAutoSize(true);
  fresh.WorkingPictureChanged();
  EXPECT_EQ(fresh.size(), QSize(105, 105)) << "an empty picture leaves the bounds";
  const auto picture = Cells(1, 1, 30, {kRed});
  fresh.PictureOriginal().SetGraphic(picture.get());
  EXPECT_EQ(fresh.size(), QSize(30, 30));
  int width = 0, height = 0;
  EXPECT_TRUE(fresh.CanAutoSize(width, height));
  EXPECT_EQ(QSize(width, height), QSize(30, 30));
}

TEST_F(ImageColorizerTest, CentredShowsTheNaturalSizeInTheMiddle) {
  const auto picture = Cells(2, 1, 20, {kRed, kGreen});
  view_->SetCenter(true);
  Show(*picture);
  const QImage shown = Shown();
  // The 40 x 20 picture leaves (100 - 40) / 2 = 30 columns and (80 - 20) / 2 = 30 rows free, so it
  // covers columns 30 to 69 and rows 30 to 49.
  EXPECT_EQ(shown.pixel(30, 30), ToQRgb(kRed));
  EXPECT_EQ(shown.pixel(69, 49), ToQRgb(kGreen));
  EXPECT_EQ(shown.pixel(29, 30), kBackground.rgb());
  EXPECT_EQ(shown.pixel(30, 50), kBackground.rgb());
}

TEST_F(ImageColorizerTest, WithoutCenterALargePictureIsCroppedFromTheTopLeft) {
  const auto picture = Cells(2, 2, 60, {kRed, kGreen, kBlue, kWhite});
  // The picture is 120 x 120, larger than the view, but without centring the proportional setting
  // does not shrink it: the cells keep their 60 pixels.
  view_->SetProportional(true);
  Show(*picture);
  const QImage shown = Shown();
  EXPECT_EQ(shown.pixel(0, 0), ToQRgb(kRed));
  EXPECT_EQ(shown.pixel(59, 59), ToQRgb(kRed));
  EXPECT_EQ(shown.pixel(60, 59), ToQRgb(kGreen));
  EXPECT_EQ(shown.pixel(10, 70), ToQRgb(kBlue));
}

TEST_F(ImageColorizerTest, ProportionalReducesSmoothly) {
  // Alternate black and white columns: halved by averaging they become grey, never pure.
  TBitmap stripes(200, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) stripes.SetPixelColor(x, y, x % 2 ? formats::clWhite : formats::clBlack);
  view_->SetCenter(true);
  view_->SetProportional(true);
  Show(stripes);
  // 200 x 100 is halved to 100 x 50, with (80 - 50) / 2 = 15 rows free above. Right and bottom are
  // exclusive, so row 65 is background again.
  EXPECT_EQ(view_->DrawRect(), formats::Rect(0, 15, 100, 65));
  const QImage shown = Shown();
  EXPECT_EQ(shown.pixel(50, 14), kBackground.rgb());
  EXPECT_EQ(shown.pixel(50, 65), kBackground.rgb());
  for (int x : {10, 50, 90}) {
    // Picking single pixels would give 0 or 255 here; averaging a black and a white column lands
    // near 127, and the bounds leave room for the filter.
    const int grey = qRed(shown.pixel(x, 40));
    EXPECT_GT(grey, 90) << x;
    EXPECT_LT(grey, 165) << x;
  }
}

TEST_F(ImageColorizerTest, StretchEnlargesByWholePixels) {
  const std::vector<TColor> colors = {kRed, kGreen, kBlue, kWhite};
  const auto picture = Cells(4, 4, 1, colors);
  // With both options on, the picture still fills the whole view, so each source pixel becomes 25
  // x 20 and the proportions change. A gap would add the background as a fifth colour to the set.
  view_->SetStretch(true);
  view_->SetProportional(true);
  Show(*picture);
  const QImage shown = Shown();
  std::set<QRgb> seen;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) seen.insert(shown.pixel(x, y));
  EXPECT_EQ(seen, std::set<QRgb>({ToQRgb(kRed), ToQRgb(kGreen), ToQRgb(kBlue), ToQRgb(kWhite)}))
      << "no blended colours, and the whole client is covered";
  EXPECT_EQ(shown.pixel(12, 10), ToQRgb(kRed));
  EXPECT_EQ(shown.pixel(37, 10), ToQRgb(kGreen));
  EXPECT_EQ(shown.pixel(99, 79), ToQRgb(kWhite));
}

TEST_F(ImageColorizerTest, ZoomGrowsFromTheNaturalSize) {
  const auto picture = Cells(2, 1, 20, {kRed, kGreen});
  view_->SetCenter(true);
  view_->SetZoomX(200);
  Show(*picture);
  // 40 x 20 doubles to 80 x 40, as Y follows X, and leaves 10 columns and 20 rows free on each
  // side.
  EXPECT_EQ(view_->DrawRect(), formats::Rect(10, 20, 90, 60));
  const QImage shown = Shown();
  EXPECT_EQ(shown.pixel(10, 20), ToQRgb(kRed));
  EXPECT_EQ(shown.pixel(89, 59), ToQRgb(kGreen));
  EXPECT_EQ(shown.pixel(9, 20), kBackground.rgb());
}

TEST_F(ImageColorizerTest, TransparentLeavesOutTheBottomLeftColour) {
  // The bottom-left cell is white, so white is the transparent colour.
  const auto picture = Cells(2, 2, 20, {kRed, kWhite, kWhite, kGreen});
  view_->SetCenter(true);
  Show(*picture);
  EXPECT_EQ(Shown().pixel(50, 25), ToQRgb(kWhite));
  view_->SetTransparent(true);
  // The view passes its setting on to the graphic in the working picture. The 40 x 40 picture
  // starts at (30, 20), so (50, 25) and (35, 45) lie in the two white cells.
  EXPECT_TRUE(view_->Picture().Graphic()->Transparent());
  const QImage shown = Shown();
  EXPECT_EQ(shown.pixel(50, 25), kBackground.rgb());
  EXPECT_EQ(shown.pixel(35, 45), kBackground.rgb());
  EXPECT_EQ(shown.pixel(35, 25), ToQRgb(kRed));
  EXPECT_EQ(shown.pixel(55, 45), ToQRgb(kGreen));
  view_->SetTransparent(false);
  EXPECT_EQ(Shown().pixel(50, 25), ToQRgb(kWhite));
}

// Undo puts the file's own graphic into the working picture: an icon draws through its mask and a
// PNG blends with what lies behind it, whatever the view's transparent setting.
TEST_F(ImageColorizerTest, GraphicsWithTheirOwnTransparencyDrawOverTheBackground) {
  // The PNG has an opaque white pixel in its bottom-left corner. If the view's transparent setting
  // removed that colour here, the comparison would fail there.
  const std::pair<const char*, const char*> kPictures[] = {
      {"masque.ico", "-size 16x16 xc:none -fill red -draw 'rectangle 4,4,11,11' -type PaletteAlpha"},
      {"alpha.png",
       "-size 16x16 xc:none -fill 'rgba(0,200,250,0.5)' -draw 'rectangle 2,2,13,9' "
       "-fill white -draw 'point 0,15' -define png:color-type=6"},
  };
  view_->SetCenter(true);
  for (const auto& [name, magick] : kPictures) {
    const std::string file = MakePicture(name, magick);
    view_->Picture().LoadFromFile(file);
    // Flattens over the same colour as the parent's background, so the result is what the view
    // should show.
    const TRgbImage expected = DecodeWithImageMagick(file, "-background 'rgb(10,20,30)' -flatten");
    for (bool transparent : {false, true}) {
      view_->SetTransparent(transparent);
      // A 16 x 16 picture centred in 100 x 80 starts at (42, 32). One level of difference is
      // allowed for rounding in the half-transparent blend.
      EXPECT_LE(MaxChannelDifference(expected, Crop(Shown(), QRect(42, 32, 16, 16))), 1)
          << name << (transparent ? " transparent" : " opaque");
    }
  }
}

}  // namespace
}  // namespace kolbrix::test
